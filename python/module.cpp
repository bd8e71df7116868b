// The extension module tarvelon._tarvelon: the C++ API with NumPy arrays in and out, the GIL
// released around every read and draw. The package tarvelon (python/tarvelon/) wraps it with
// keyword options, errors and docstrings.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cctype>
#include <string>
#include <vector>

#include "tarvelon/tarvelon.h"

namespace py = pybind11;

namespace tarvelon {
namespace {

// A variant by its name ("code32", "auto"); "" is none. The package has checked the name.
Variant VariantOf(const std::string& name) {
    // An empty name and a name that VariantFromName does not know both end as None, so a misspelt
    // name that got this far would act as plain Code 39 and raise nothing. VariantName gives ""
    // for None, so names survive a round trip through the DrawOptions property below.
    return name.empty() ? Variant::None : VariantFromName(name).value_or(Variant::None);
}

// What a symbol means as the variant it validates as: its text, the variant's name and the
// named parts.
struct Meaning {
    std::string variant;
    std::string text;
    // A Python object inside a C++ struct: a Meaning may be created, copied and destroyed only
    // while the GIL is held.
    py::dict fields;
};

// Ranges are not checked here. The values go on as given, and the library reports a bad one as
// InvalidOption in the result. pages and password come by value so that they can be moved on.
ReadOptions OptionsOf(bool all, bool check, bool fullAscii, std::vector<int> pages, int dpi,
                      int threads, const std::string& variant, std::string password = {}) {
    ReadOptions options;
    options.password = std::move(password);
    options.variant = VariantOf(variant);
    options.all = all;
    options.check = check;
    options.fullAscii = fullAscii;
    options.pages = std::move(pages);
    options.dpi = dpi;
    options.threads = threads;
    return options;
}

// Reads an array of uint8 samples, H x W or H x W x C (C 1, 3 or 4), in place through its
// strides. The caller has checked dtype and shape.
ReadResult ReadArray(const py::array& array, const ReadOptions& options) {
    // The buffer has to be requested with the GIL held, and info must outlive the read because
    // view only borrows its pointer.
    const py::buffer_info info = array.request();
    ImageView view;
    view.pixels = static_cast<const std::uint8_t*>(info.ptr);
    // NumPy's order is rows first. A packed 480 x 640 x 3 array has shape (480, 640, 3) and
    // strides (1920, 3, 1), which gives heightPx 480, widthPx 640, channels 3, rowStrideBytes 1920
    // and pixelStrideBytes 3.
    view.heightPx = std::int32_t(info.shape[0]);
    view.widthPx = std::int32_t(info.shape[1]);
    view.channels = info.ndim == 3 ? std::int32_t(info.shape[2]) : 1;
    // Strides are taken as they are, negative ones too: a picture flipped with array[::-1] has its
    // pointer at the last row in memory and steps backwards, which ImageView allows.
    view.rowStrideBytes = info.strides[0];
    view.pixelStrideBytes = info.strides[1];
    // ImageView has no stride between channels and takes the samples of a pixel to be adjacent. A
    // channels-first array transposed to H x W x C, or one with its channels reversed by [...,
    // ::-1] (stride -1), breaks that.
    if (info.ndim == 3 && info.strides[2] != 1) {
        // Channels apart from each other: read from a copy with the channels together.
        const py::array_t<std::uint8_t, py::array::c_style> packed(array);
        const py::buffer_info copy = packed.request();
        // Only the pointer and the two strides change; size and channel count are the same in the
        // copy.
        view.pixels = static_cast<const std::uint8_t*>(copy.ptr);
        view.rowStrideBytes = copy.strides[0];
        view.pixelStrideBytes = copy.strides[1];
        // Declared after packed and copy, so it is destroyed before them: the GIL is back by the
        // time the copy's reference is dropped. Moving it above them would free Python memory
        // without the GIL.
        const py::gil_scoped_release release;
        return Read(view, options);
    }
    // The same order matters here: release ends before info, whose destructor gives the buffer
    // back to Python.
    const py::gil_scoped_release release;
    return Read(view, options);
}

}  // namespace
}  // namespace tarvelon

PYBIND11_MODULE(_tarvelon, m) {
    using namespace tarvelon;
    m.doc() = "The C++ core of the tarvelon package; use tarvelon itself.";

    py::enum_<ErrorKind> errorKind(m, "ErrorKind", "Why a read or a draw gave nothing.");
    // NONE is the value of a result that counts; the package gives None for it.
    for (int k = int(ErrorKind::None); k <= int(ErrorKind::WrongPassword); ++k) {
        // The loop counts from None to WrongPassword, so it relies on ErrorKind having no gaps and
        // on WrongPassword being last. An enumerator added after it would have no Python name
        // until the loop's end is moved.
        std::string name = ErrorName(ErrorKind(k));
        // "no_symbol" becomes NO_SYMBOL. The cast keeps the argument in the range toupper accepts,
        // since a negative char would be undefined behaviour.
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        errorKind.value(name.c_str(), ErrorKind(k));
    }
    errorKind.def_property_readonly(
        "identifier", [](ErrorKind kind) { return std::string(ErrorName(kind)); },
        "The stable English identifier, such as 'no_symbol'.");
    errorKind.def_property_readonly(
        "code", [](ErrorKind kind) { return std::string(ErrorCode(kind)); },
        "The same identifier as the command line's --json gives it, such as 'no-symbol'.");
    // ErrorText has two overloads; the lambda picks the one without a language, which a bare
    // function name could not do.
    errorKind.def_property_readonly(
        "text", [](ErrorKind kind) { return ErrorText(kind); },
        "The tool's own text for this kind (the reader's is Chinese).");

    py::enum_<CheckState>(m, "CheckState", "The state of a symbol's check character.")
        .value("NONE", CheckState::None)
        .value("VALID", CheckState::Valid)
        .value("INVALID", CheckState::Invalid);

    // Python cannot construct one, as no init is bound; they come from Symbol.meaning. The fields
    // dict itself is still mutable, but a change stays in that one Meaning, because each access to
    // Symbol.meaning builds another.
    py::class_<Meaning>(m, "Meaning",
                        "What a symbol means as the application standard it validates as.")
        .def_readonly("variant", &Meaning::variant, "The variant's name, such as 'code32'.")
        .def_readonly("text", &Meaning::text,
                      "The number or data the standard defines, such as 'A931028462'.")
        .def_readonly("fields", &Meaning::fields,
                      "The named parts, such as {'labeler': 'A123', 'product': 'BJC5D6E7', "
                      "'unit': '1'} or {'check': 'valid'}.")
        .def("__str__", [](const Meaning& m) { return m.text; })
        .def("__eq__",
             [](const Meaning& a, const Meaning& b) {
                 // Fields are compared with Python's ==, so the order of the parts does not count.
                 return a.variant == b.variant && a.text == b.text && a.fields.equal(b.fields);
             })
        .def("__repr__", [](const Meaning& m) {
            // Python's own repr does the quoting, so quotes and control characters in the text
            // come out escaped as in any Python string.
            return "Meaning(variant=" + py::repr(py::str(m.variant)).cast<std::string>() +
                   ", text=" + py::repr(py::str(m.text)).cast<std::string>() +
                   ", fields=" + py::repr(m.fields).cast<std::string>() + ")";
        });

    py::class_<Symbol>(m, "Symbol", "One Code 39 symbol found in a picture.")
        .def_readonly("text", &Symbol::text,
                      "The data: check character removed when valid, "
                      "Full ASCII decoded when asked.")
        .def_readonly("raw", &Symbol::raw, "The symbol characters as read.")
        .def_property_readonly(
            "corners",
            [](const Symbol& s) {
                // Collected in a list because a tuple cannot grow; the caller then gets an
                // immutable tuple.
                py::list corners;
                for (const Point& p : s.corners) corners.append(py::make_tuple(p.x, p.y));
                return py::tuple(corners);
            },
            "((x, y) * 4): start-top, stop-top, stop-bottom, start-bottom, in pixels.")
        .def_readonly("angle", &Symbol::angleDeg, "Direction of reading in degrees, clockwise.")
        .def_readonly("lines_agreed", &Symbol::linesAgreed, "Scan lines that read the same.")
        .def_readonly("check", &Symbol::check, "CheckState of the check character.")
        .def_readonly("full_ascii", &Symbol::fullAscii, "True when text was Full ASCII decoded.")
        .def_readonly("page", &Symbol::page, "1-based page of the file; 0 for an array.")
        .def_property_readonly(
            "variant",
            [](const Symbol& s) -> py::object {
                // The lambda names py::object as its return type because the branches return
                // different types, which deduction would reject.
                if (s.variant == Variant::None) return py::none();
                return py::str(std::string(VariantName(s.variant)));
            },
            "The name of the application standard the symbol validates as ('code32', 'pzn', "
            "'pzn7', 'hibc-lic', 'hibc-pas', 'logmars', 'vin'), or None.")
        .def_property_readonly(
            "meaning",
            [](const Symbol& s) -> py::object {
                // The same test as in variant, so the two properties are None together.
                if (s.variant == Variant::None) return py::none();
                Meaning meaning{std::string(VariantName(s.variant)), s.meaning, py::dict()};
                // A dict keeps insertion order, so Python sees the parts in the order of s.fields.
                for (const VariantField& field : s.fields)
                    meaning.fields[py::str(field.name)] = py::str(field.value);
                // Moved into an object that Python owns. Two accesses give distinct objects that
                // compare equal through __eq__ above.
                return py::cast(std::move(meaning));
            },
            "A Meaning (variant, text, fields) when the symbol validates as a variant; None.")
        .def_property_readonly(
            "variant_error",
            [](const Symbol& s) -> py::object {
                // Also None under no variant and under "auto", where failing to validate is not
                // reported as an error.
                if (s.variantError == ErrorKind::None) return py::none();
                return py::cast(s.variantError);
            },
            "Under a named variant, the ErrorKind saying why the symbol is not it; None.")
        .def_readonly("variant_reason", &Symbol::variantReason,
                      "The variant error's detail in English; '' without one.")
        .def("__repr__", [](const Symbol& s) {
            // The parenthesis stays open until the return below, so that the variant part can be
            // put in between.
            std::string repr = "Symbol(text=" + py::repr(py::str(s.text)).cast<std::string>();
            if (s.variant != Variant::None)
                repr += ", variant=" +
                        py::repr(py::str(std::string(VariantName(s.variant)))).cast<std::string>() +
                        ", meaning=" + py::repr(py::str(s.meaning)).cast<std::string>();
            // Python's float repr gives the short form, such as angle=0.0, where std::to_string
            // would print 0.000000.
            return repr + ", angle=" + py::repr(py::float_(s.angleDeg)).cast<std::string>() +
                   ", lines_agreed=" + std::to_string(s.linesAgreed) + ")";
        });

    // symbols is converted to a new list at each access, so appending to that list does not change
    // the result.
    py::class_<ReadResult>(m, "ReadResult")
        .def_readonly("symbols", &ReadResult::symbols)
        .def_readonly("error", &ReadResult::error)
        .def_readonly("message", &ReadResult::message);

    m.def(
        "read_array",
        [](const py::array& array, bool all, bool check, bool fullAscii,
           const std::string& variant) {
            // No pages, 300 dpi and 0 threads are the ReadOptions defaults; they concern documents
            // and several files, not one picture in memory. The GIL is released inside ReadArray,
            // which still needs it to look at the array.
            return ReadArray(array, OptionsOf(all, check, fullAscii, {}, 300, 0, variant));
        },
        py::arg("array"), py::arg("all"), py::arg("check"), py::arg("full_ascii"),
        py::arg("variant"));
    m.def(
        "read_file",
        [](const std::string& path, bool all, bool check, bool fullAscii, std::vector<int> pages,
           int dpi, const std::string& variant, std::string password) {
            const ReadOptions options = OptionsOf(all, check, fullAscii, std::move(pages), dpi, 0,
                                                  variant, std::move(password));
            // By now every argument is a plain C++ value, so nothing below touches Python. The
            // result is converted after the lambda returns, when the GIL is held again.
            const py::gil_scoped_release release;
            return ReadFile(path, options);
        },
        py::arg("path"), py::arg("all"), py::arg("check"), py::arg("full_ascii"), py::arg("pages"),
        py::arg("dpi"), py::arg("variant"), py::arg("password"));
    m.def(
        "read_bytes",
        [](const py::bytes& data, bool all, bool check, bool fullAscii, std::vector<int> pages,
           int dpi, const std::string& variant, std::string password) {
            const ReadOptions options = OptionsOf(all, check, fullAscii, std::move(pages), dpi, 0,
                                                  variant, std::move(password));
            // Borrows the memory of the bytes object without copying. It must be taken before the
            // GIL is released; the object is immutable and the data argument keeps it alive during
            // the read.
            const std::string_view bytes = data;
            const py::gil_scoped_release release;
            return ReadBytes(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                options);
        },
        py::arg("data"), py::arg("all"), py::arg("check"), py::arg("full_ascii"), py::arg("pages"),
        py::arg("dpi"), py::arg("variant"), py::arg("password"));
    m.def(
        "read_files",
        [](const std::vector<std::string>& paths, bool all, bool check, bool fullAscii,
           std::vector<int> pages, int dpi, int threads, const std::string& variant,
           std::string password) {
            // The one reader here that passes a thread count on; the others give 0, which means
            // every usable core.
            const ReadOptions options = OptionsOf(all, check, fullAscii, std::move(pages), dpi,
                                                  threads, variant, std::move(password));
            const py::gil_scoped_release release;
            return ReadFiles(paths, options);
        },
        py::arg("paths"), py::arg("all"), py::arg("check"), py::arg("full_ascii"), py::arg("pages"),
        py::arg("dpi"), py::arg("threads"), py::arg("variant"), py::arg("password"));

    // A new object starts with the C++ defaults, so Python sets only what differs. Setting an
    // attribute checks no range; Draw answers a bad value with InvalidOption.
    py::class_<DrawOptions>(m, "DrawOptions")
        .def(py::init<>())
        .def_readwrite("geometry", &DrawOptions::geometry)
        .def_readwrite("human_readable", &DrawOptions::humanReadable)
        .def_readwrite("check", &DrawOptions::checkChar)
        .def_readwrite("print_optimize", &DrawOptions::printOptimize)
        .def_readwrite("full_ascii", &DrawOptions::fullAscii)
        .def_readwrite("scale", &DrawOptions::scale)
        .def_readwrite("module_mm", &DrawOptions::moduleMm)
        .def_readwrite("ratio", &DrawOptions::ratio)
        .def_readwrite("bar_reduction_mm", &DrawOptions::barReductionMm)
        .def_readwrite("height_mm", &DrawOptions::heightMm)
        .def_readwrite("quiet_zone", &DrawOptions::quietZoneModules)
        .def_readwrite("dpi", &DrawOptions::dpi)
        .def_readwrite("format", &DrawOptions::format)
        .def_property(
            "variant", [](const DrawOptions& o) { return std::string(VariantName(o.variant)); },
            [](DrawOptions& o, const std::string& name) { o.variant = VariantOf(name); })
        .def_readwrite("vin_prefix", &DrawOptions::vinPrefix);
    // Registering this after DrawOptions works because geometry and format are converted only when
    // the attributes are used.
    py::enum_<DrawGeometry>(m, "DrawGeometry")
        .value("CANVAS", DrawGeometry::Canvas)
        .value("PRINT", DrawGeometry::Print);
    py::enum_<DrawFormat>(m, "DrawFormat")
        .value("PIXELS", DrawFormat::Pixels)
        .value("PNG", DrawFormat::Png)
        .value("SVG", DrawFormat::Svg)
        .value("PDF", DrawFormat::Pdf)
        .value("EPS", DrawFormat::Eps);

    // (error, message, pixels as an H x W array or None, file bytes or None)
    m.def("draw", [](const std::string& data, const DrawOptions& options) {
        // Declared outside the inner block so that it outlives the release; the Python objects
        // below may be built only once the block has ended and the GIL is back.
        Drawing drawing;
        {
            const py::gil_scoped_release release;
            drawing = Draw(data, options);
        }
        if (!drawing.ok())
            return py::make_tuple(drawing.error, drawing.message, py::none(), py::none());
        // The pixels move to the heap so that the array can use them without a copy after this
        // call returns. The sizes in drawing are unaffected by the move.
        auto* owner = new std::vector<std::uint8_t>(std::move(drawing.pixels));
        // Passed as the array's base, the capsule ties the vector's life to the array and its
        // views, and deletes it with the last of them. Without a base, pybind11 would copy the
        // pixels and the vector would leak.
        py::capsule free(owner, [](void* p) { delete static_cast<std::vector<std::uint8_t>*>(p); });
        py::array_t<std::uint8_t> pixels(
            {py::ssize_t(drawing.heightPx), py::ssize_t(drawing.widthPx)},
            {py::ssize_t(drawing.widthPx), py::ssize_t(1)}, owner->data(), free);
        // Stays None for the Pixels format, which has no file; otherwise py::bytes takes a copy,
        // so drawing can go.
        py::object bytes = py::none();
        if (!drawing.bytes.empty())
            bytes = py::bytes(reinterpret_cast<const char*>(drawing.bytes.data()),
                              drawing.bytes.size());
        return py::make_tuple(ErrorKind::None, std::string(), pixels, bytes);
    });
    m.def("version", [] { return std::string(Version()); });
    m.def(
        "variant_names",
        [] {
            // Starts after None, whose name is empty, and runs in enum order to Auto, which must
            // stay last for a new variant to be listed. "auto" is included although it can only be
            // read, not drawn.
            std::vector<std::string> names;
            for (int v = int(Variant::None) + 1; v <= int(Variant::Auto); ++v)
                names.emplace_back(VariantName(Variant(v)));
            return names;
        },
        "The names a variant= option takes.");
}
