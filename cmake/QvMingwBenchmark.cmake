# Google Benchmark for the MinGW-w64 cross build: the one
# tools/build-benchmark-mingw builds and caches, or the prefix given as
# QV_BENCHMARK_PREFIX. Without it the Windows build has no benchmarks; the
# tests need none.
if(NOT QV_BENCHMARK_PREFIX)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/build-benchmark-mingw --prefix
    OUTPUT_VARIABLE QV_BENCHMARK_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
    RESULT_VARIABLE qv_benchmark_result)
  if(NOT qv_benchmark_result EQUAL 0)
    set(QV_BENCHMARK_PREFIX "")
  endif()
endif()
if(QV_BENCHMARK_PREFIX AND EXISTS "${QV_BENCHMARK_PREFIX}/lib/cmake/benchmark/benchmarkConfig.cmake")
  # The toolchain looks for packages below its root paths only.
  list(APPEND CMAKE_FIND_ROOT_PATH "${QV_BENCHMARK_PREFIX}")
  message(STATUS "Google Benchmark for MinGW-w64: ${QV_BENCHMARK_PREFIX}")
else()
  message(STATUS "No Google Benchmark for MinGW-w64 (tools/build-benchmark-mingw): no benchmarks")
  set(QV_BUILD_BENCHMARKS OFF)
endif()
