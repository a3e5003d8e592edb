# nlohmann/json for every compiler. Under em++ and mingw-w64 the system include dir must never be on
# the path (glibc headers would leak in), so a private directory holds only a link to the library's
# headers.
add_library(tovik_json INTERFACE)
if(EMSCRIPTEN OR CMAKE_CROSSCOMPILING)
  set(_json_dir ${CMAKE_BINARY_DIR}/json-include)
  file(MAKE_DIRECTORY ${_json_dir})
  file(CREATE_LINK /usr/include/nlohmann ${_json_dir}/nlohmann SYMBOLIC)
  target_include_directories(tovik_json SYSTEM INTERFACE ${_json_dir})
else()
  find_package(nlohmann_json 3 REQUIRED)
  target_link_libraries(tovik_json INTERFACE nlohmann_json::nlohmann_json)
endif()
