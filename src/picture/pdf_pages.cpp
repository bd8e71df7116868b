/*
 * Tells from its first bytes what a file is and opens its pages: a TIFF goes to OpenTiff, a PDF to
 * a renderer process reached over a socket. OpenPdf checks the file's tail and the password's
 * length, starts a Renderer and wraps it in a PdfPages, which turns calls for sizes and pictures
 * into requests. Both ends must handle the fields in the same order, since nothing on the socket
 * marks where one stops. A failed transfer stops the renderer and records how it ended; the next
 * SizeOfPage, with which Render also begins, starts another from the kept bytes, dpi and password.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <vector>

#include "picture/decoder_support.h"
#include "picture/page_document.h"
#include "picture/pdf_protocol.h"

extern char** environ;

namespace tarvelon::picture_detail {
namespace {

constexpr char kRendererName[] = "tarvelon-pdf";
// A whole PDF ends with "%%EOF" within its last kilobyte (some writers add a little after it).
constexpr std::size_t kTrailerWindow = 1024;

std::string ProgramFolder() {
    std::string self(4096, '\0');
    // readlink adds no terminating zero, so the returned length decides where the path ends.
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) return {};
    self.resize(std::size_t(length));
    // Keeps the slash, so that a file name can be appended directly: "/opt/app/bin/tool" gives
    // "/opt/app/bin/".
    return self.substr(0, self.rfind('/') + 1);
}

// The folder of the shared object this code was loaded from (a Python extension module, a
// shared library); empty when the code is in the program itself or the system cannot say.
std::string ObjectFolder() {
    Dl_info info{};
    // The function's own address serves as the probe: dladdr names the loaded object that contains
    // it.
    if (::dladdr(reinterpret_cast<void*>(&ObjectFolder), &info) == 0 || !info.dli_fname)
        return {};
    const std::string object = info.dli_fname;
    const std::size_t slash = object.rfind('/');
    return slash == std::string::npos ? std::string() : object.substr(0, slash + 1);
}

// Beside the program (the build tree), beside the shared object holding this code (the
// Python module's folder), then where cmake --install puts it; empty when none has it.
std::string RendererPath() {
    // TARVELON_PDF_RENDERER_DIR must be a string literal, since it is joined to "/" at compile
    // time. The first candidate that may be executed wins.
    for (const std::string& path : {ProgramFolder() + kRendererName, ObjectFolder() + kRendererName,
                                    std::string(TARVELON_PDF_RENDERER_DIR "/") + kRendererName}) {
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

std::string Describe(PdfError error) {
    switch (error) {
        case PdfError::None:
            return "no error";
        case PdfError::NoRenderer:
            return "PDF support is not installed";
        case PdfError::Damaged:
            return "damaged PDF";
        case PdfError::Encrypted:
            return "encrypted PDF: it needs a password";
        case PdfError::NoPages:
            return "PDF without pages";
        case PdfError::WrongPassword:
            return "encrypted PDF: the password is wrong";
    }
    // Reached by a value outside the enum, which Start could take from the socket because it
    // receives the error as raw bytes.
    return {};
}

// One renderer process and the socket to it. How it ended is known once it has.
class Renderer {
  public:
    ~Renderer() { Stop(); }

    // Starts the renderer on the document; its error, or None with the page count.
    PdfError Start(const std::vector<std::uint8_t>& bytes, int dpi, const std::string& password,
                   int* pages) {
        const std::string path = RendererPath();
        if (path.empty()) return PdfError::NoRenderer;
        int ends[2];
        // Close-on-exec keeps the program's end out of this and later renderers. A renderer
        // holding a copy of it would keep the connection open after Stop closed it, and the wait
        // there could block.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return PdfError::NoRenderer;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copies made by adddup2 do not inherit close-on-exec, so the renderer keeps the
        // socket as its standard input and output while the originals close.
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        char* args[] = {const_cast<char*>(kRendererName), nullptr};
        const int spawned = ::posix_spawn(&m_pid, path.c_str(), &actions, nullptr, args, environ);
        // The program's copy of the renderer's end is closed as well. If it stayed open, recv
        // would see no end of stream when the renderer dies and would wait on.
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        m_socket = ends[0];
        if (spawned != 0) {
            // After a failed spawn the pid's value is unspecified, so it is reset before Stop
            // could wait for it.
            m_pid = -1;
            Stop();
            return PdfError::NoRenderer;
        }
        const std::uint64_t size = bytes.size();
        const std::int32_t dpiValue = dpi;
        const auto passwordBytes = std::int32_t(password.size());
        PdfError error = PdfError::Damaged;
        std::int32_t count = 0;
        // The order is the one in which the renderer reads. It answers after reading everything,
        // so sending the whole file first cannot leave both sides waiting to write. A renderer
        // that exits before answering shows up as a failed transfer and is reported as Damaged. An
        // empty password sends its length, 0, and no bytes.
        if (!Send(&size, sizeof size) || !Send(bytes.data(), bytes.size()) ||
            !Send(&dpiValue, sizeof dpiValue) || !Send(&passwordBytes, sizeof passwordBytes) ||
            !Send(password.data(), password.size()) || !Receive(&error, sizeof error) ||
            !Receive(&count, sizeof count)) {
            Stop();
            return PdfError::Damaged;
        }
        *pages = count;
        return error;
    }

    bool Running() const { return m_socket >= 0; }

    // Loops because send may take part of the data. On failure it stops the renderer before
    // returning false, so callers need no cleanup and Running() is false afterwards.
    bool Send(const void* data, std::size_t size) {
        const auto* at = static_cast<const char*>(data);
        while (size > 0) {
            // Without MSG_NOSIGNAL, writing to a renderer that has died would raise SIGPIPE, which
            // by default ends the program.
            const ssize_t sent = ::send(m_socket, at, size, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return Ended();
            at += sent;
            size -= std::size_t(sent);
        }
        return true;
    }

    bool Receive(void* out, std::size_t size) {
        auto* at = static_cast<char*>(out);
        while (size > 0) {
            const ssize_t got = ::recv(m_socket, at, size, 0);
            if (got < 0 && errno == EINTR) continue;
            // Zero means the renderer closed its end. An answer cut short is therefore a failure,
            // and what was already written to out must not be used.
            if (got <= 0) return Ended();
            at += got;
            size -= std::size_t(got);
        }
        return true;
    }

    /// Whether the renderer that ended was stopped for its processor time.
    bool RanOutOfTime() const { return m_endedBySignal == SIGPROF; }

  private:
    // The renderer is gone: the socket closed, the process waited for.
    bool Ended() {
        Stop();
        return false;
    }

    void Stop() {
        // Closed before the wait: an idle renderer exits when its read meets the end of the
        // stream, and waiting first would block on a process that is itself waiting for a request.
        if (m_socket >= 0) ::close(m_socket);
        m_socket = -1;
        if (m_pid > 0) {
            int status = 0;
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            // Kept after the process is gone, so that RanOutOfTime can be asked later. A second
            // Stop finds m_pid at -1 and leaves it alone.
            m_endedBySignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        m_pid = -1;
    }

    pid_t m_pid = -1;
    int m_socket = -1;
    // The signal that ended the renderer, or 0 when it exited by itself or has not ended.
    int m_endedBySignal = 0;
};

// Holds everything needed to start the renderer again, since any page may end it. Requests and
// answers share one socket, so calls on one object must not overlap.
class PdfPages final : public PageDocument {
  public:
    PdfPages(DocumentBytes bytes, int dpi, std::string password, int pages,
             std::unique_ptr<Renderer> renderer)
        : m_bytes(std::move(bytes)),
          m_dpi(dpi),
          m_password(std::move(password)),
          m_pages(pages),
          m_renderer(std::move(renderer)) {}

    int PageCount() const override { return m_pages; }

    PageSizePx SizeOfPage(int index) const override {
        // Render relies on this call to have a running renderer before it sends its own request.
        if (!Restarted()) return {};
        const char op = kSizeOp;
        const std::int32_t page = index;
        PageSizePx size;
        if (!m_renderer->Send(&op, 1) || !m_renderer->Send(&page, sizeof page) ||
            !m_renderer->Receive(&size.widthPx, 8) || !m_renderer->Receive(&size.heightPx, 8))
            return {};
        // Zero by zero is also the renderer's answer for an index outside the document, so callers
        // see a failed transfer and a missing page alike.
        return size;
    }

    std::int64_t WorkingBytesOfPage(int index) const override {
        const PageSizePx size = SizeOfPage(index);
        // A page without a size still counts 128 MiB, the fixed part of the figure.
        return PdfPageMemoryBytes(size.widthPx, size.heightPx);
    }

    // Dereferencing is sound because Render returns nullopt for kRenderUsualOp alone.
    DecodedPicture LoadPage(int index) const override { return *Render(index, kRenderOp); }

    // A grey page as its levels: the values the reader would take of its colours, a quarter of
    // the bytes across the socket and in memory.
    DecodedPicture LoadPageForReading(int index) const override {
        return *Render(index, kRenderGreyOp);
    }

    std::int64_t UsualBytesOfPage(int index) const override {
        const PageSizePx size = SizeOfPage(index);
        return PdfPageUsualBytes(size.widthPx, size.heightPx);
    }

    // On nullopt the caller goes on to LoadPageForReading, which starts a new renderer first if
    // this attempt ended the old one.
    std::optional<DecodedPicture> LoadUsualPageForReading(int index) const override {
        return Render(index, kRenderUsualOp);
    }

    std::unique_ptr<PageDocument> Reopen() const override {
        auto renderer = std::make_unique<Renderer>();
        int pages = 0;
        // Starts a second process that receives the whole file again; within the program both
        // objects share the same bytes.
        if (renderer->Start(*m_bytes, m_dpi, m_password, &pages) != PdfError::None) return nullptr;
        return std::make_unique<PdfPages>(m_bytes, m_dpi, m_password, pages, std::move(renderer));
    }

  private:
    // The page rendered; for kRenderUsualOp, nullopt when it needs more memory than a page
    // usually takes (the renderer said so, or it died of it).
    std::optional<DecodedPicture> Render(int index, char op) const {
        const bool usual = op == kRenderUsualOp;
        const PageSizePx size = SizeOfPage(index);
        if (size.widthPx <= 0 || size.heightPx <= 0)
            return Failure(PictureError::Corrupt, "no such page");
        if (TooLarge(size.widthPx, size.heightPx)) {
            return Failure(PictureError::TooLarge, std::to_string(size.widthPx) + " x " +
                                                       std::to_string(size.heightPx) + " at " +
                                                       std::to_string(m_dpi) + " dpi");
        }
        // For 2550 x 3300 pixels, 8,415,000 in all, the usual figure is 16 MiB plus 9 bytes a
        // pixel, 92,512,216 bytes; the full one is 128 MiB plus 12 a pixel, 235,197,728. The
        // renderer adds it to the address space it already holds to set its limit.
        const std::int64_t memoryBytes = usual ? PdfPageUsualBytes(size.widthPx, size.heightPx)
                                               : PdfPageMemoryBytes(size.widthPx, size.heightPx);
        const std::int32_t page = index;
        std::int32_t outcome = kRenderFailed, w = 0, h = 0;
        if (!m_renderer->Send(&op, 1) || !m_renderer->Send(&page, sizeof page) ||
            !m_renderer->Send(&memoryBytes, sizeof memoryBytes) ||
            !m_renderer->Receive(&outcome, sizeof outcome)) {
            return TooComplex(memoryBytes, usual);
        }
        // A non-zero code comes alone and leaves the renderer running, so the next request can
        // follow at once.
        if (usual && outcome == kRenderNeedsMemory) return std::nullopt;
        if (!usual && outcome == kRenderOutOfMemory) return OverMemory(memoryBytes);
        if (outcome != 0) return Failure(PictureError::Corrupt, "the page cannot be rendered");
        if (!m_renderer->Receive(&w, sizeof w) || !m_renderer->Receive(&h, sizeof h))
            return TooComplex(memoryBytes, usual);
        if (w <= 0 || h <= 0 || TooLarge(w, h)) return Failure(PictureError::Corrupt, kUnreadableData);
        std::uint8_t grey = 0;
        // This byte exists for the two grey requests alone; reading it after kRenderOp would
        // swallow the first byte of the pixels and shift all the rest.
        if (op != kRenderOp && !m_renderer->Receive(&grey, 1))
            return TooComplex(memoryBytes, usual);
        DecodedPicture picture = grey ? BlankGrey(w, h) : Blank(w, h);
        void* const into = grey ? static_cast<void*>(picture.grey.get()) : picture.pixels.get();
        if (!into) return TooLargeFailure(w, h);
        if (!m_renderer->Receive(into, std::size_t(w) * std::size_t(h) * (grey ? 1 : 4)))
            return TooComplex(memoryBytes, usual);
        return picture;
    }

    // The page took the renderer with it: over its time or over its memory. Within the memory
    // a page usually takes, only the time is final.
    std::optional<DecodedPicture> TooComplex(std::int64_t memoryBytes, bool usual) const {
        // Being out of time is final because the full attempt has the same time limit, while any
        // other death may come from the smaller memory limit and deserves the second attempt.
        // m_renderer must still be the one that died, as a new one knows nothing of the signal.
        if (usual && !m_renderer->RanOutOfTime()) return std::nullopt;
        if (!m_renderer->RanOutOfTime()) return OverMemory(memoryBytes);
        return Failure(PictureError::TooComplex,
                       "more than " + std::to_string(kPdfPageMilliseconds / 1000) + "." +
                           std::to_string(kPdfPageMilliseconds % 1000 / 100) + " s to render");
    }

    static DecodedPicture OverMemory(std::int64_t memoryBytes) {
        // The shift rounds down to whole MiB: 235,197,728 bytes read as 224 MB.
        return Failure(PictureError::TooComplex,
                       "more than " + std::to_string(memoryBytes >> 20) + " MB to render");
    }

    // A renderer that a page took with it is started again for the next.
    bool Restarted() const {
        if (m_renderer->Running()) return true;
        auto renderer = std::make_unique<Renderer>();
        int pages = 0;
        // On failure the stopped renderer stays in place, so the next call tries again.
        if (renderer->Start(*m_bytes, m_dpi, m_password, &pages) != PdfError::None) return false;
        m_renderer = std::move(renderer);
        return true;
    }

    DocumentBytes m_bytes;
    int m_dpi;
    std::string m_password;
    int m_pages;
    // Mutable because the const page methods replace a renderer that has ended.
    mutable std::unique_ptr<Renderer> m_renderer;
};

}  // namespace

OpenedDocument OpenPdf(DocumentBytes bytes, int dpi, const std::string& password) {
    OpenedDocument opened;
    // A file of 5,000 bytes is searched from offset 3,976, one of 300 bytes from its start. An
    // empty file has an empty tail and is refused as truncated, before any process is started.
    const std::size_t tail = std::min(bytes->size(), kTrailerWindow);
    const std::string_view end(reinterpret_cast<const char*>(bytes->data() + bytes->size() - tail),
                               tail);
    if (end.find("%%EOF") == std::string_view::npos) {
        opened.error = "truncated PDF (it does not end in %%EOF)";
        return opened;
    }
    auto renderer = std::make_unique<Renderer>();
    int pages = 0;
    // The renderer exits without an answer on a longer password, which Start would report as a
    // damaged PDF, so the length is refused here with its own message.
    if (password.size() > std::size_t(kMaxPdfPasswordBytes)) {
        opened.error =
            "the password is longer than " + std::to_string(kMaxPdfPasswordBytes) + " bytes";
        return opened;
    }
    const PdfError error = renderer->Start(*bytes, dpi, password, &pages);
    if (error == PdfError::NoRenderer) {
        opened.error = Describe(error) + " (" + kRendererName + " not found)";
    } else if (error != PdfError::None) {
        opened.error = Describe(error);
        // At most one of the two flags is set: encrypted when no password was given, wrongPassword
        // when the one given failed.
        opened.encrypted = error == PdfError::Encrypted;
        opened.wrongPassword = error == PdfError::WrongPassword;
    } else {
        opened.document =
            std::make_unique<PdfPages>(std::move(bytes), dpi, password, pages, std::move(renderer));
    }
    return opened;
}

}  // namespace tarvelon::picture_detail

namespace tarvelon {

DocumentKind DocumentKindOf(std::span<const std::uint8_t> head) {
    constexpr std::size_t kPdfHeaderWindow = 1024;
    const auto starts = [&](std::string_view mark) {
        return head.size() >= mark.size() &&
               std::equal(mark.begin(), mark.end(), head.begin(),
                          [](char m, std::uint8_t d) { return std::uint8_t(m) == d; });
    };
    using namespace std::string_view_literals;
    // The sv suffix keeps the zero bytes as part of the marks; made from plain literals, "MM\0*"
    // would shrink to "MM" and match far too much. TIFF is tested first, so a TIFF with "%PDF-"
    // near its start stays a TIFF.
    if (starts("II*\0"sv) || starts("MM\0*"sv) || starts("II+\0"sv) || starts("MM\0+"sv))
        return DocumentKind::Tiff;
    const std::string_view window(reinterpret_cast<const char*>(head.data()),
                                  std::min(head.size(), kPdfHeaderWindow));
    // The whole mark must lie in the window, so offset 1,019 is the last at which it is found. The
    // view stops at the end of a shorter head.
    if (window.find("%PDF-") != std::string_view::npos) return DocumentKind::Pdf;
    return DocumentKind::None;
}

OpenedDocument OpenDocument(DocumentBytes bytes, DocumentKind kind, int dpi,
                            const std::string& password) {
    // Dpi and password have no part in a TIFF. Every other kind goes to OpenPdf, so callers must
    // sort out None beforehand.
    if (kind == DocumentKind::Tiff) return picture_detail::OpenTiff(std::move(bytes));
    return picture_detail::OpenPdf(std::move(bytes), dpi, password);
}

}  // namespace tarvelon
