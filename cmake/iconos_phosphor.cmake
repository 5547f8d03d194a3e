# Turns the icon font's CSS (".ph.ph-NAME:before { content: "\XXXX"; }") into a C++ table.
file(READ "${CSS}" css)
string(REGEX MATCHALL "\\.ph-[a-z0-9-]+:before[ \n\r\t]*{[ \n\r\t]*content:[ ]*\"\\\\[0-9a-f]+\"" entries "${css}")
set(out "// Generated from the icon font's stylesheet; do not edit.\n")
foreach(e IN LISTS entries)
  string(REGEX REPLACE "^\\.ph-([a-z0-9-]+):before.*\"\\\\([0-9a-f]+)\"$" "{QStringLiteral(\"\\1\"), 0x\\2}," line "${e}")
  string(APPEND out "${line}\n")
endforeach()
file(WRITE "${OUT}" "${out}")
