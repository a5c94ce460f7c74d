#include "messages.h"

#include <pybind11/pybind11.h>

#include <cstdio>
#include <cstring>

#include "kalven/kalven.h"

namespace kalven::python {
namespace {

namespace py = pybind11;

// The logger and the levels, strong references kept for the life of the
// process (the module is never unloaded).
PyObject* logger = nullptr;
PyObject* log_method = nullptr;
long error_level = 40;
long warning_level = 30;

bool finalizing() {
#if PY_VERSION_HEX >= 0x030D0000
    return Py_IsFinalizing() != 0;
#else
    return _Py_IsFinalizing() != 0;
#endif
}

void write_line(const char* caption, const char* text) { std::fprintf(stderr, "%s: %s\n", caption, text); }

PyObject* text_object(const char* text) {
    return PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "backslashreplace");
}

// The record: logger.log(level, "%s", text, extra={...}). Any error on the
// way is the logging machinery's to report, as logging reports its own: it
// is printed as unraisable, and the message is written as it would be
// without a handler.
bool log_record(std::uint16_t alarm, std::uint16_t style, const char* text, const char* caption) {
    PyObject* message = text_object(text);
    PyObject* caption_object = text_object(caption);
    PyObject* extra = message && caption_object ? Py_BuildValue("{sOsHsH}", "kalven_caption", caption_object,
                                                                "kalven_alarm", alarm, "kalven_style", style)
                                                : nullptr;
    PyObject* arguments =
        extra ? Py_BuildValue("(lsO)", alarm == 1 ? error_level : warning_level, "%s", message) : nullptr;
    PyObject* keywords = arguments ? Py_BuildValue("{sO}", "extra", extra) : nullptr;
    PyObject* result = keywords ? PyObject_Call(log_method, arguments, keywords) : nullptr;
    Py_XDECREF(message);
    Py_XDECREF(caption_object);
    Py_XDECREF(extra);
    Py_XDECREF(arguments);
    Py_XDECREF(keywords);
    if (result == nullptr) {
        PyErr_WriteUnraisable(logger);
        return false;
    }
    Py_DECREF(result);
    return true;
}

// Runs on the thread whose call raised the message, with or without the
// GIL: it takes the GIL for the record. An exception pending on the thread
// (a call made with the GIL held) is kept aside meanwhile.
void log_message(std::uint16_t alarm, std::uint16_t style, const char* text, const char* caption, void*) {
    if (!Py_IsInitialized() || finalizing()) {
        write_line(caption, text);
        return;
    }
    const PyGILState_STATE gil = PyGILState_Ensure();
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    if (!log_record(alarm, style, text, caption)) write_line(caption, text);
    PyErr_Restore(type, value, traceback);
    PyGILState_Release(gil);
}

}  // namespace

void install_message_handler() {
    const py::module_ logging = py::module_::import("logging");
    logger = logging.attr("getLogger")("kalven").release().ptr();
    log_method = py::getattr(py::handle(logger), "log").release().ptr();
    error_level = logging.attr("ERROR").cast<long>();
    warning_level = logging.attr("WARNING").cast<long>();
    kalven_set_message_handler(log_message, nullptr);
    // At exit the interpreter goes; the library may still speak.
    py::module_::import("atexit").attr("register")(
        py::cpp_function([] { kalven_set_message_handler(nullptr, nullptr); }));
}

}  // namespace kalven::python
