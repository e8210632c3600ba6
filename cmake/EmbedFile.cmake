# Writes a C++ source that holds the bytes of a file as a constant array.
#   cmake -DINPUT=file -DOUTPUT=source.cpp -DSYMBOL=name -P EmbedFile.cmake
# defines `const UINT8 <SYMBOL>Data[]` and `const UINT32 <SYMBOL>Size`.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" chars)
math(EXPR size "${chars} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp "// Generated from ${INPUT}; do not edit.\n#include \"uefi/base.h\"\n\nextern const UINT8 ${SYMBOL}Data[];\nextern const UINT32 ${SYMBOL}Size;\nalignas(16) const UINT8 ${SYMBOL}Data[] = {\n${bytes}\n};\nconst UINT32 ${SYMBOL}Size = ${size};\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
