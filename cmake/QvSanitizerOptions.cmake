# Sanitizer builds: leaks are errors, and the emulated task allocator must be
# able to report a refused request as null, as the real one does, instead of
# the sanitizer ending the process. The only place the sanitizers' options are
# given: every test gets them through qv_test_environment, whichever way ctest
# is run.
set(QV_TEST_ENVIRONMENT "")
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
  list(APPEND QV_TEST_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:abort_on_error=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=thread")
  list(APPEND QV_TEST_ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1")
endif()
