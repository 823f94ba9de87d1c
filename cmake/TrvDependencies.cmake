# Finds the system libraries and wraps them in imported targets, so that the
# engine libraries link only the non-GUI part of the toolkit.

# CMake 3.25's FindwxWidgets has no imported targets: ask it twice, once for
# the non-GUI libraries and once for the whole set.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS xml net base)
add_library(trv_wxbase INTERFACE)
target_include_directories(trv_wxbase SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
# wx-config adds wxUSE_GUI=0 for the non-GUI set; that definition must not
# reach window code that links an engine library, so engine libraries set it
# privately instead (trv_library).
list(FILTER wxWidgets_DEFINITIONS EXCLUDE REGEX "^wxUSE_GUI=")
target_compile_definitions(trv_wxbase INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(trv_wxbase INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(trv_wxbase INTERFACE ${wxWidgets_LIBRARIES})
add_library(trv::wxbase ALIAS trv_wxbase)

unset(wxWidgets_LIBRARIES)
unset(wxWidgets_INCLUDE_DIRS)
unset(wxWidgets_DEFINITIONS)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS webview propgrid aui xrc html qa richtext core xml net base)
add_library(trv_wxgui INTERFACE)
target_include_directories(trv_wxgui SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(trv_wxgui INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(trv_wxgui INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(trv_wxgui INTERFACE ${wxWidgets_LIBRARIES})
add_library(trv::wxgui ALIAS trv_wxgui)

find_package(Boost 1.74 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)
pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
pkg_check_modules(PODOFO REQUIRED IMPORTED_TARGET libpodofo)
# The XML parser under the toolkit's XML classes, called directly where a
# file is read as a stream.
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs videoio features2d)

if(TRV_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(TRV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
