# Makes the package's CommonJS entry from its ES module:
#   cmake -DMODULE=index.js -DCOMMONJS=index.cjs -P commonjs.cmake
# The module is written so that two lines are all that differ: the one that
# finds kalven.wasm beside the file (import.meta.url there, __dirname here)
# and the export list at its end (module.exports here). Anything else that
# only an ES module may hold (an import or export statement, import.meta)
# fails the build rather than making an entry that fails when required.
file(READ ${MODULE} text)

set(location_module "const wasmLocation = new URL('./kalven.wasm', import.meta.url);")
set(location_commonjs
  "const wasmLocation = require('node:url').pathToFileURL(require('node:path').join(__dirname, 'kalven.wasm'));")
string(FIND "${text}" "${location_module}" at)
if(at LESS 0)
  message(FATAL_ERROR "${MODULE}: no line \"${location_module}\"")
endif()
string(REPLACE "${location_module}" "${location_commonjs}" text "${text}")

string(REGEX MATCH "\nexport {([^}]*)};\n$" exports "${text}")
if(NOT exports)
  message(FATAL_ERROR "${MODULE}: it does not end with its export list (export { ... };)")
endif()
string(REGEX REPLACE "\nexport {([^}]*)};\n$" "\nmodule.exports = {\\1};\n" text "${text}")

if(text MATCHES "(^|\n)[ \t]*(import|export)[ \t{*]" OR text MATCHES "import\\.meta")
  message(FATAL_ERROR "${MODULE}: an import or export that only an ES module may hold")
endif()

file(WRITE ${COMMONJS} "'use strict';\n// Made from index.js by the build; edit that file instead.\n${text}")
