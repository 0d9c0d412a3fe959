# TinyXML, compiled from Debian's source package (fetched by scripts/setup into
# third_party/tinyxml) for every build: preset files and the installer's XML.
set(TW_TINYXML_DIR ${PROJECT_SOURCE_DIR}/third_party/tinyxml)
if(EXISTS ${TW_TINYXML_DIR}/tinyxml.h)
  add_library(tinyxml STATIC
    ${TW_TINYXML_DIR}/tinystr.cpp ${TW_TINYXML_DIR}/tinyxml.cpp
    ${TW_TINYXML_DIR}/tinyxmlerror.cpp ${TW_TINYXML_DIR}/tinyxmlparser.cpp)
  target_include_directories(tinyxml SYSTEM PUBLIC ${TW_TINYXML_DIR})
  target_compile_definitions(tinyxml PUBLIC TIXML_USE_STL)
  target_compile_options(tinyxml PRIVATE -w)
else()
  message(FATAL_ERROR "TinyXML's source is missing: run scripts/setup")
endif()
