# The browser's build: how the program is linked for the page. scripts/make-web-site puts the
# site together from it, the page's files (platform/web/shell), the pictures and the notices.
#
# main() runs on a worker (PROXY_TO_PTHREAD), so its waits never block the page; workers for the
# window thread and the runtime's helpers are started with the page (PTHREAD_POOL_SIZE), so the
# first window needs no worker made on demand. Memory grows as pictures need it. The page calls
# the entries of platform/web/web_input.cpp and web_dialogs.cpp and reads the in-memory files
# (FS); EXIT_RUNTIME lets the page see the program end (Module.onExit).
set(LUMIVAR_WEB_EXPORTS
  _main _lumivar_web_key _lumivar_web_keys_lost _lumivar_web_pointer _lumivar_web_wheel
  _lumivar_web_context_menu _lumivar_web_menu_choice _lumivar_web_drop _lumivar_web_answer)
string(REPLACE ";" "," LUMIVAR_WEB_EXPORTS "${LUMIVAR_WEB_EXPORTS}")
set(LUMIVAR_WEB_LINK_OPTIONS
  -pthread -sPROXY_TO_PTHREAD=1 -sEXIT_RUNTIME=1 -sPTHREAD_POOL_SIZE=4
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sMAXIMUM_MEMORY=2GB
  -sENVIRONMENT=web,worker -sEXPORTED_FUNCTIONS=${LUMIVAR_WEB_EXPORTS}
  -sEXPORTED_RUNTIME_METHODS=ccall,FS,addRunDependency,removeRunDependency -Wno-pthreads-mem-growth)
target_link_options(lumivar PRIVATE ${LUMIVAR_WEB_LINK_OPTIONS} -Wl,--trace)
# The linker's list of what it took into the program (lumivar.trace): scripts/check-web-site
# checks each archive and object of it against THIRD_PARTY_NOTICES.md.
set_property(TARGET lumivar PROPERTY RULE_LAUNCH_LINK
  "${PROJECT_SOURCE_DIR}/cmake/web_link_trace.sh ${PROJECT_BINARY_DIR}/lumivar.trace")

add_subdirectory(${PROJECT_SOURCE_DIR}/bench/web ${PROJECT_BINARY_DIR}/bench-web)
