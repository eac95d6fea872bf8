# Stand-in language-text libraries that the show tests load by absolute path.
# Included from show/CMakeLists.txt after show_tests is defined.

add_library(kl4str_stub MODULE tests/language_stub.cpp)
add_library(kl4str_stub_noexport MODULE tests/language_stub.cpp)
target_compile_definitions(kl4str_stub_noexport PRIVATE KL4STR_STUB_NO_EXPORT)
foreach(stub kl4str_stub kl4str_stub_noexport)
  target_include_directories(${stub} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${stub} PRIVATE ${KALEON_WARNINGS})
  set_target_properties(${stub} PROPERTIES CXX_VISIBILITY_PRESET hidden)
endforeach()

add_dependencies(show_tests kl4str kl4str_stub kl4str_stub_noexport)
target_link_libraries(show_tests PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(show_tests PRIVATE
  KL4STR_LIBRARY_FILE="$<TARGET_FILE:kl4str>"
  KL4STR_STUB_FILE="$<TARGET_FILE:kl4str_stub>"
  KL4STR_NOEXPORT_FILE="$<TARGET_FILE:kl4str_stub_noexport>")
