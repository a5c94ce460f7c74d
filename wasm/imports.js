// The functions that index.js supplies to kalven.wasm beyond WASI's, for
// emscripten's linker, which refuses a symbol it does not know. The module
// imports them ("kalven" "read_cell"); nothing of this file is emitted.
mergeInto(LibraryManager.library, {
    read_cell: function () {},
});
