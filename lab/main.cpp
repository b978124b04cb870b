// Lumivar: a picture and its three channels in RGB, HSL, HSV or CMY. Takes no arguments.
#include "lab_state.h"

int main() { return lab::run_laboratory(); }
