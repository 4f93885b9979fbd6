# cmake -DINPUT=<file> -DSYMBOL=<name> -DCPP=<out.cpp> -DHEADER=<out.h> -P embed_binary.cmake
# Writes the bytes of INPUT as `const uint8_t SYMBOL[]` and `const size_t SYMBOL_size`.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
if(size EQUAL 0)
  set(bytes "0")   # an array may not be empty; the size stays 0
endif()
file(WRITE ${HEADER} "// Generated from ${INPUT}.\n#pragma once\n\n#include <cstddef>\n#include <cstdint>\n\n"
     "extern const uint8_t ${SYMBOL}[];\nextern const size_t ${SYMBOL}_size;\n")
file(WRITE ${CPP} "// Generated from ${INPUT}.\n#include <cstddef>\n#include <cstdint>\n\n"
     "extern const uint8_t ${SYMBOL}[] = {\n    ${bytes}\n};\nextern const size_t ${SYMBOL}_size = ${size};\n")
