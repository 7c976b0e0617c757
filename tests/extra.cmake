# --- cli: the ADTS framer and aacdec ---
target_sources(test_adts_framer PRIVATE ${PROJECT_SOURCE_DIR}/tools/adts_framer.cpp)
# --- end cli ---
