# Installs the cross build into a fresh folder and checks what a Windows user
# would get: both programs and the README, and programs that need no DLL of
# ours or of the toolchain.
#   cmake -DBUILD=<build/win> -DPREFIX=<dir> -DOBJDUMP=<objdump> -DVERSION=x.y.z -P check_package.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()

foreach(file IN ITEMS Ortavo.exe Pemblin.exe README.txt)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "${file} is not in the installed folder")
  endif()
endforeach()
# Read as bytes: file(READ) as text drops carriage returns.
string(HEX "Ortavo and Pemblin ${VERSION}" title)
file(READ ${PREFIX}/README.txt head LIMIT 64 HEX)
if(NOT head MATCHES "^${title}0d0a")
  message(FATAL_ERROR "README.txt lacks the version or Windows line endings")
endif()

# DLLs that every 64-bit Windows from 7 on has in its system folder.
set(system_dlls kernel32.dll user32.dll gdi32.dll comctl32.dll comdlg32.dll
    advapi32.dll imm32.dll shell32.dll ole32.dll oleaut32.dll oleacc.dll msvcrt.dll)
foreach(program IN ITEMS Ortavo Pemblin)
  execute_process(COMMAND ${OBJDUMP} -p ${PREFIX}/${program}.exe
                  OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "objdump cannot read ${program}.exe")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
  if(NOT imports)
    message(FATAL_ERROR "${program}.exe: no imports found in objdump's output")
  endif()
  foreach(line IN LISTS imports)
    string(REPLACE "DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST system_dlls)
      message(FATAL_ERROR "${program}.exe imports ${dll}, which is not a system DLL")
    endif()
  endforeach()
endforeach()
message(STATUS "installed layout and imports checked in ${PREFIX}")
