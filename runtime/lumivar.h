// The Lumivar graphics runtime: one header for programs built on it.
//
// A program opens a window (open_window), which becomes the current window; every other
// operation acts on the current window and ends the process with NO_WINDOW_MESSAGE when there
// is none. Drawing goes to the active page; the window shows its visual page.
#pragma once

#include "runtime/draw/color.h"
#include "runtime/draw/drawing_state.h"
#include "runtime/draw/text_output.h"
#include "runtime/image/image_buffer.h"
#include "runtime/image/image_operations.h"
#include "runtime/image/picture_file.h"
#include "runtime/window/input.h"
#include "runtime/window/program_icon.h"
#include "runtime/window/window.h"
#include "runtime/window/window_constants.h"
