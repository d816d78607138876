# Wraps an annual list into a C++ source as one string constant.
# -DINPUT=list.txt -DOUTPUT=file.cpp -DSYMBOL=name
# The view's length is the array's size, so the constant is initialised
# before any code runs (constinit): the length of a literal this long would
# otherwise be counted at start-up, after code that may already read it.
file(READ "${INPUT}" text)
file(WRITE "${OUTPUT}"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <string_view>\n"
  "// A whole curve is one literal, longer than the minimum the standard asks\n"
  "// compilers to accept; every compiler the project uses takes it.\n"
  "#pragma GCC diagnostic ignored \"-Woverlength-strings\"\n"
  "namespace kal {\n"
  "namespace {\n"
  "constexpr char kText[] = R\"KALLIST(${text})KALLIST\";\n"
  "}  // namespace\n"
  "extern const std::string_view ${SYMBOL};\n"
  "constinit const std::string_view ${SYMBOL}{kText, sizeof kText - 1};\n"
  "}  // namespace kal\n")
