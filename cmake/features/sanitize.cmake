# The sanitizer build (MIREVO_SANITIZE): the unit tests' own sources are compiled without
# optimisation. The sanitizers find the same faults in them, and the optimiser's work on the
# large test bodies (every check a macro, every macro instrumented) was three quarters of
# their compile time. The libraries they test keep the build type's flags, which the fuzz
# targets need for their speed.
if(MIREVO_SANITIZE AND TARGET mirevo_unit_tests)
  target_compile_options(mirevo_unit_tests PRIVATE -O0)
endif()
