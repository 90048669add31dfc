# The stand-ins for a run's services that the unit tests and the fuzz targets
# share: files in memory, a fixed clock, the catcher of a raised error. No
# GoogleTest, so the fuzz build can link it. Included from tests/ and fuzz/.
if(NOT TARGET listgen_fakes)
  add_library(listgen_fakes STATIC ${CMAKE_CURRENT_LIST_DIR}/memory_file_system.cc)
  target_link_libraries(listgen_fakes PUBLIC listgen_run)
  target_include_directories(listgen_fakes PUBLIC ${CMAKE_CURRENT_LIST_DIR})
endif()
