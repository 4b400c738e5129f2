// Writing a CSV export: formula-safe quoted fields, 1251 or UTF-8 lines, a temporary file renamed into place.
#include "app/grids/CCsvExportFile.h"

#include "foundation/CharacterSetConvertTool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Append flushes once the buffer reaches this size, so memory holds about one block plus one line,
// never the whole export.
constexpr std::size_t kBlockSize = 64 * 1024;

// A name in the same folder as `path`, so the rename stays on one file system.
std::string TemporaryNameFor(const std::string& path)
{
    // The counter is shared by every export in the process and, with the pid, gives each call a
    // new name. For example, "/data/out.csv" in process 1234 gives "/data/.out.csv.1234.0.tmp"; a
    // path without '/' gives ".out.csv.1234.0.tmp" in the current folder.
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
}

bool IsDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// A decimal number as a spreadsheet reads one: an optional sign, digits with an optional '.' fraction (at least
// one digit in all), an optional exponent.
bool IsNumber(const QString& text)
{
    // Examples: "-1.5e3" passes sign, digits, '.', digits, exponent and ends at size, so true.
    // ".5" is true. "-", "-." and "1e" are false, and so is "1a" because `at` stops short of size.
    const qsizetype size = text.size();
    qsizetype at = 0;
    const auto skipDigits = [&] {
        const qsizetype from = at;
        while (at < size && IsDigit(text[at]))
            ++at;
        return at - from;
    };
    if (at < size && (text[at] == u'+' || text[at] == u'-'))
        ++at;
    qsizetype digits = skipDigits();
    if (at < size && text[at] == u'.') {
        ++at;
        digits += skipDigits();
    }
    if (digits == 0)
        return false;
    if (at < size && (text[at] == u'e' || text[at] == u'E')) {
        ++at;
        if (at < size && (text[at] == u'+' || text[at] == u'-'))
            ++at;
        if (skipDigits() == 0)
            return false;
    }
    return at == size;
}

// Text a spreadsheet may run as a formula: it begins with '=', '+', '-' or '@', or with a tab or CR that an import
// may strip first. A number is left alone.
bool StartsLikeFormula(const QString& field)
{
    // An empty field is never treated as a formula.
    if (field.isEmpty())
        return false;
    const QChar first = field.front();
    const bool risky = first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t'
                       || first == u'\r';
    // "-12" and "+3.5" stay as they are; "-A1", "=1" and a lone "+" get the leading quote.
    return risky && !IsNumber(field);
}

}

CCsvExportFile::CCsvExportFile(std::string path, Encoding encoding)
    : m_path(std::move(path)), m_encoding(encoding)
{
}

CCsvExportFile::~CCsvExportFile()
{
    Discard();
}

bool CCsvExportFile::Open()
{
    // A second Open, or any Open after a failure, is refused because m_error never returns to 0.
    if (m_fd >= 0 || m_error != 0)
        return false;
    if (m_path.empty())
        return Fail(ENOENT);
    // A name left behind by another export is skipped, never reused.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_tempPath = TemporaryNameFor(m_path);
        // O_EXCL makes an existing name fail with EEXIST instead of being overwritten. The loop
        // ends on success or on any other error. After 100 taken names, errno is still EEXIST.
        m_fd = ::open(m_tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0 || errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        // errno is saved before the clear and Fail, which could change it.
        const int error = errno;
        m_tempPath.clear();
        return Fail(error);
    }
    m_buffer.reserve(kBlockSize);
    // The byte-order mark goes into the empty buffer, so it comes before the first line.
    if (m_encoding == Encoding::Utf8WithBom)
        return Append("\xEF\xBB\xBF", 3);
    return true;
}

QString CCsvExportFile::FieldAsWritten(const QString& field)
{
    // For example, "=SUM(A1)" becomes "'=SUM(A1)"; a"b;c becomes "a""b;c" inside quotes. A quote
    // added here is then inside any surrounding quotes.
    QString written = StartsLikeFormula(field) ? u'\'' + field : field;
    const bool needsQuotes = std::any_of(written.begin(), written.end(), [](QChar ch) {
        return ch == u';' || ch == u'"' || ch == u'\r' || ch == u'\n';
    });
    if (!needsQuotes)
        return written;
    written.replace(u'"', QStringLiteral("\"\""));
    return u'"' + written + u'"';
}

bool CCsvExportFile::WriteLine(std::span<const QString> fields)
{
    // Lines before Open, after Commit or after any failure are refused.
    if (m_fd < 0 || m_error != 0)
        return false;
    m_line.clear();
    // Fields are joined with ';'. An empty span still writes a bare CR LF line.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            m_line += u';';
        m_line += FieldAsWritten(fields[i]);
    }
    m_line += QStringLiteral("\r\n");
    if (m_encoding == Encoding::Utf8WithBom) {
        const QByteArray bytes = m_line.toUtf8();
        return Append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    const std::wstring wide = m_line.toStdWString();
    std::string bytes;
    // When the conversion reports false, the '?' count in the output over that in the input is
    // added. For example, one '?' in the text plus two missing characters gives 3 - 1 = 2.
    if (!CharacterSetConvertTool().UnicodeToMultiByte(wide, bytes)) {
        // Each character the code page lacks became one '?'.
        const auto before = std::count(wide.begin(), wide.end(), L'?');
        const auto after = std::count(bytes.begin(), bytes.end(), '?');
        m_replaced += static_cast<std::size_t>(after - before);
    }
    return Append(bytes.data(), bytes.size());
}

bool CCsvExportFile::Append(const char* data, std::size_t size)
{
    m_buffer.append(data, size);
    if (m_buffer.size() >= kBlockSize)
        return Flush();
    return true;
}

bool CCsvExportFile::Flush()
{
    std::size_t done = 0;
    while (done < m_buffer.size()) {
        // Partial writes continue from `done`, and EINTR retries. A zero-byte write is treated as
        // EIO so the loop cannot spin.
        const ssize_t written = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        if (written == 0)
            return Fail(EIO);
        done += static_cast<std::size_t>(written);
    }
    // The buffer is cleared only after every byte is written.
    m_buffer.clear();
    return true;
}

bool CCsvExportFile::Commit()
{
    if (m_fd < 0 || m_error != 0)
        return false;
    if (!Flush())
        return false;
    // EINVAL is passed over, since it means the descriptor does not support syncing.
    if (::fsync(m_fd) != 0 && errno != EINVAL)
        return Fail(errno);
    // m_fd is reset before close, so Discard never closes it a second time even when close fails.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        return Fail(errno);
    // rename replaces the chosen file in one step on the same file system. A failure here leaves
    // the old file as it was and removes the temporary one.
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0)
        return Fail(errno);
    // The name is cleared so the destructor's Discard does not unlink anything after a successful
    // rename.
    m_tempPath.clear();
    return true;
}

bool CCsvExportFile::Fail(int error)
{
    // Only the first error is kept. A 0 becomes EIO, so Error() is never 0 after a failure.
    if (m_error == 0)
        m_error = error != 0 ? error : EIO;
    // After a failure the descriptor is closed and the temporary file removed. Every later call
    // then fails its m_error check.
    Discard();
    return false;
}

void CCsvExportFile::Discard()
{
    // Discard can run more than once: Fail and the destructor both call it, and each part is
    // skipped once done.
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (!m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
}
