// A ";"-separated text file written line by line under a temporary name and put in place only when complete.
#pragma once

#include <QString>

#include <cstddef>
#include <span>
#include <string>

// Lines end in CR LF; a field that begins with '=', '+', '-', '@', a tab or CR and is not a number gets a leading
// "'", so that a spreadsheet shows it as text and never runs it; a field holding ";", '"', CR or LF is then quoted
// with inner quotes doubled; every other field is written as it stands. Text goes out in code page 1251 (a
// character it lacks becomes "?" and is counted) or in UTF-8 after a byte-order mark. The lines are buffered in a
// small block, never the whole file; every write, the flush to disk and the close are checked. Until Commit
// renames the temporary file over the chosen path, a file of that name stays as it was; a file not committed is
// removed. User-interface thread (one owner).
class CCsvExportFile
{
public:
    enum class Encoding { CodePage1251, Utf8WithBom };

    CCsvExportFile(std::string path, Encoding encoding);
    ~CCsvExportFile();
    CCsvExportFile(const CCsvExportFile&) = delete;
    CCsvExportFile& operator=(const CCsvExportFile&) = delete;

    // Creates the temporary file in the chosen file's folder. False with Error() set when it cannot.
    bool Open();
    // One line of fields. False with Error() set when a write failed; the file is useless then.
    bool WriteLine(std::span<const QString> fields);
    // Writes what is buffered, flushes it to disk, closes and renames the file to the chosen path.
    bool Commit();

    // The errno of the first failure, 0 without one.
    int Error() const { return m_error; }
    // Characters written as "?" because code page 1251 cannot hold them.
    std::size_t ReplacedCount() const { return m_replaced; }

    // A field as the file holds it: "'" before a formula-like text, then quoted when it contains ";", '"', CR or LF.
    static QString FieldAsWritten(const QString& field);

private:
    bool Append(const char* data, std::size_t size);
    bool Flush();
    bool Fail(int error);
    void Discard();

    std::string m_path;
    std::string m_tempPath;
    Encoding m_encoding;
    int m_fd = -1;
    int m_error = 0;
    std::size_t m_replaced = 0;
    std::string m_buffer;
    QString m_line;
};
