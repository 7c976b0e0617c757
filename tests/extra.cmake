# Stream conformance tests read their FLAC reference PCM with libsndfile.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(test_streams PRIVATE PkgConfig::SNDFILE)
# --- cli: the ADTS framer and aacdec end to end ---
target_sources(test_adts_framer PRIVATE ${PROJECT_SOURCE_DIR}/tools/adts_framer.cpp)
if(TARGET aacdec)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(AACDEC_TEST_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
  target_sources(test_aacdec PRIVATE ${PROJECT_SOURCE_DIR}/tools/adts_framer.cpp)
  target_link_libraries(test_aacdec PRIVATE PkgConfig::AACDEC_TEST_SNDFILE)
  target_compile_definitions(test_aacdec PRIVATE
    AACDEC_PATH="$<TARGET_FILE:aacdec>"
    AACDEC_SAMPLES="${PROJECT_SOURCE_DIR}/samples"
    AACDEC_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tools/data")
  add_dependencies(test_aacdec aacdec)
endif()
# --- end cli ---
