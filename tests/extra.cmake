# SPDX-License-Identifier: BSD-2-Clause
# Stream conformance tests (real and hand-made streams) read their FLAC
# reference PCM with libsndfile.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(test_streams PRIVATE PkgConfig::SNDFILE)
target_link_libraries(test_crafted_streams PRIVATE PkgConfig::SNDFILE)
# --- cli: the ADTS framer and aacdec end to end ---
target_sources(test_adts_framer PRIVATE ${PROJECT_SOURCE_DIR}/tools/adts_framer.cpp)
target_sources(test_audio_config PRIVATE ${PROJECT_SOURCE_DIR}/tools/audio_config.cpp)
target_sources(test_byte_input PRIVATE ${PROJECT_SOURCE_DIR}/tools/byte_input.cpp)
target_sources(test_input_tags PRIVATE ${PROJECT_SOURCE_DIR}/tools/input_tags.cpp)
target_sources(test_progress PRIVATE ${PROJECT_SOURCE_DIR}/tools/progress.cpp)
target_sources(test_pcm_interleave PRIVATE
  ${PROJECT_SOURCE_DIR}/tools/pcm_interleave.cpp)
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
# --- arm: cross builds and the comparison of their output ---
# pcm_digest prints the exact output of streams as digests (and dumps it),
# so that scripts/test-aarch64 can compare the x86-64 and aarch64 builds.
add_executable(pcm_digest ${CMAKE_CURRENT_SOURCE_DIR}/digest/pcm_digest.cpp)
target_include_directories(pcm_digest PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_compile_options(pcm_digest PRIVATE ${AACLC_WARNINGS})
target_link_libraries(pcm_digest PRIVATE aaclc)
# In a cross build, run-on-target runs a program of the target under the
# emulator (for scripts); test_aacdec, which starts aacdec through bash,
# starts aacdec-emulated instead, since bash cannot start a program of the
# target by itself.
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " AACLC_EMULATOR_COMMAND)
  set(AACLC_SCRIPT_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/run-on-target
    CONTENT "#!/bin/sh\nexec ${AACLC_EMULATOR_COMMAND} \"$@\"\n"
    FILE_PERMISSIONS ${AACLC_SCRIPT_PERMISSIONS})
  if(TARGET test_aacdec AND TARGET aacdec)
    set(AACDEC_EMULATED ${CMAKE_CURRENT_BINARY_DIR}/aacdec-emulated)
    file(GENERATE OUTPUT ${AACDEC_EMULATED}
      CONTENT "#!/bin/sh\nexec ${AACLC_EMULATOR_COMMAND} '$<TARGET_FILE:aacdec>' \"$@\"\n"
      FILE_PERMISSIONS ${AACLC_SCRIPT_PERMISSIONS})
    get_target_property(AACDEC_TEST_DEFINITIONS test_aacdec COMPILE_DEFINITIONS)
    list(FILTER AACDEC_TEST_DEFINITIONS EXCLUDE REGEX "^AACDEC_PATH=")
    list(APPEND AACDEC_TEST_DEFINITIONS "AACDEC_PATH=\"${AACDEC_EMULATED}\"")
    set_property(TARGET test_aacdec PROPERTY
      COMPILE_DEFINITIONS ${AACDEC_TEST_DEFINITIONS})
  endif()
endif()
# --- end arm ---
# --- containers: aacdec on MP4, fragmented MP4 and MPEG-TS made at test time
# with ffmpeg and GStreamer, compared with ffmpeg's decode ---
if(TARGET aacdec)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  if(AACDEC_EMULATED)
    set(AACDEC_CONTAINER_TEST_PROGRAM ${AACDEC_EMULATED})
  else()
    set(AACDEC_CONTAINER_TEST_PROGRAM $<TARGET_FILE:aacdec>)
  endif()
  # The host's interpreter by its path: a cross build's emulator is put in
  # front of executable targets, and the script runs on the host (it starts
  # aacdec through the emulator itself).
  add_test(NAME aacdec_containers COMMAND ${Python3_EXECUTABLE}
    ${CMAKE_CURRENT_SOURCE_DIR}/tools/test_containers.py
    ${AACDEC_CONTAINER_TEST_PROGRAM})
endif()
# --- end containers ---
