/*
 * Reads and writes the zip container of OOXML packages as an in-memory list of named parts. `read`
 * loads the whole file, finds the end record, walks the central directory, inflates each entry and
 * checks its CRC, then keeps every non-directory entry in `parts_` in archive order. `has`,
 * `part`, `setPart`, `removePart` and `names` then work only on that list. `write` rebuilds a
 * complete archive from `parts_` and hands it to `writeThroughTemporary`, which replaces the
 * target only after the new bytes are fully written.
 */
#include "zippackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <zlib.h>

namespace corvexa::office {

namespace {
// The zip container of OOXML packages, read and written directly on zlib.
// Only what those packages use: stored and deflated entries, no zip64, no
// encryption. (The QuaZip library cannot be used here: it exports minizip's
// symbols, which clash with the copy libxlsxwriter loads in the same process.)
quint16 le16(const uchar* p) {
    // Little-endian read of two bytes: 0x50 followed by 0x4b gives 0x4b50.
    return quint16(p[0] | (p[1] << 8));
}
quint32 le32(const uchar* p) {
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
void put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}
void put32(QByteArray& out, quint32 v) {
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

// Negative window bits select raw deflate with no zlib header, which is how zip stores data. One
// Z_FINISH call into a buffer of exactly `expected` bytes succeeds only if the stream ends there:
// a longer stream runs out of room, and a shorter one fails the `total_out` check.
bool inflateRaw(const QByteArray& in, qsizetype expected, QByteArray& out) {
    out.resize(expected);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return rc == Z_STREAM_END && z.total_out == uLong(expected);
}

// `deflateBound` sizes the buffer so that a single Z_FINISH call can complete. The buffer is then
// trimmed to the bytes actually produced.
QByteArray deflateRaw(const QByteArray& in) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out;
    out.resize(qsizetype(deflateBound(&z, uLong(in.size()))));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}
} // namespace

namespace {

// The sizes and CRC come from the central directory record, not the local header. `start` already
// skips the local header's own name and extra fields.
struct Entry {
    QString name;
    quint16 method = 0;
    quint32 crc = 0;
    qsizetype start = 0; // of the stored data
    quint32 compressed = 0;
    quint32 plain = 0;
};

// The package's directory, every entry inside the file and no part larger
// than a package part may be; false when it does not hold together.
bool readDirectory(const QByteArray& data, QList<Entry>& entries) {
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype size = data.size();
    // The end record sits in the last 64 KiB + 22 bytes.
    qsizetype end = -1;
    // The scan starts at the last position where the 22-byte record fits and walks backwards. It
    // goes at most 65535 bytes further, the largest comment the record can carry, so the record
    // nearest the end wins.
    for (qsizetype i = size - 22; i >= 0 && i >= size - 22 - 65535; --i) {
        if (le32(bytes + i) == 0x06054b50) {
            end = i;
            break;
        }
    }
    if (end < 0) return false;
    // Offset 10 of the end record holds the total entry count, and offset 16 holds where the
    // central directory starts.
    const quint16 count = le16(bytes + end + 10);
    qsizetype at = le32(bytes + end + 16);
    for (int n = 0; n < count; ++n) {
        // Each central record has 46 fixed bytes, which must lie inside the file and begin with
        // the directory signature.
        if (at + 46 > size || le32(bytes + at) != 0x02014b50) return false;
        Entry entry;
        entry.method = le16(bytes + at + 10);
        entry.crc = le32(bytes + at + 16);
        entry.compressed = le32(bytes + at + 20);
        entry.plain = le32(bytes + at + 24);
        const quint16 nameLength = le16(bytes + at + 28);
        const quint16 extraLength = le16(bytes + at + 30);
        const quint16 commentLength = le16(bytes + at + 32);
        const qsizetype local = le32(bytes + at + 42);
        if (at + 46 + nameLength > size || local + 30 > size || le32(bytes + local) != 0x04034b50)
            return false;
        entry.name = QString::fromUtf8(data.constData() + at + 46, nameLength);
        // The local header's name and extra lengths (offsets 26 and 28) may differ from the
        // directory's, so the data start is computed from the local header itself.
        entry.start = local + 30 + le16(bytes + local + 26) + le16(bytes + local + 28);
        // Capping the declared plain size at 256 MiB bounds the buffer `inflateRaw` allocates for
        // one part.
        if (entry.start + qsizetype(entry.compressed) > size || entry.plain > 256u * 1024 * 1024)
            return false;
        entries.append(entry);
        // Steps over the variable-length name, extra and comment fields to reach the next record.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

QString notAPackage(const QString& path) {
    return QStringLiteral("不是有效的文件包：%1").arg(QDir::toNativeSeparators(path));
}

// The file's bytes, or false with the reason.
bool readWhole(const QString& path, QByteArray& data, QString* error) {
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.exists()) {
        *error = QStringLiteral("文件不存在：%1").arg(shown);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法打开文件：%1").arg(shown);
        return false;
    }
    data = file.readAll();
    return true;
}

} // namespace

// Validates only the directory, without inflating or checking CRCs. An archive with no entries
// fails here, while `read` fails only when no file parts remain.
bool ZipPackage::check(const QString& path, QString* error) {
    QByteArray data;
    QList<Entry> entries;
    if (!readWhole(path, data, error)) return false;
    if (!readDirectory(data, entries) || entries.isEmpty()) {
        *error = notAPackage(path);
        return false;
    }
    return true;
}

// Clearing first, and again in `broken`, leaves `parts_` empty after any failure instead of half
// filled.
bool ZipPackage::read(const QString& path, QString* error) {
    parts_.clear();
    QByteArray data;
    if (!readWhole(path, data, error)) return false;
    auto broken = [&] {
        parts_.clear();
        *error = notAPackage(path);
        return false;
    };
    QList<Entry> entries;
    if (!readDirectory(data, entries)) return broken();
    for (const Entry& entry : std::as_const(entries)) {
        const QByteArray stored = data.mid(entry.start, entry.compressed);
        QByteArray content;
        // Method 0 is stored and 8 is deflated; any other method rejects the whole package.
        if (entry.method == 0)
            content = stored;
        else if (entry.method != 8 || !inflateRaw(stored, entry.plain, content))
            return broken();
        // The CRC is checked on the content for stored entries as well as deflated ones.
        if (crc32(0, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size())) != entry.crc)
            return broken();
        // Names ending in '/' are directory entries. They are verified but not kept as parts.
        if (!entry.name.endsWith(QLatin1Char('/'))) parts_.append({entry.name, content});
    }
    if (parts_.isEmpty()) return broken();
    return true;
}

bool ZipPackage::has(const QString& name) const {
    for (const auto& p : parts_)
        if (p.first == name) return true;
    return false;
}

QByteArray ZipPackage::part(const QString& name) const {
    for (const auto& p : parts_)
        if (p.first == name) return p.second;
    return {};
}

// An existing part is replaced in place and keeps its position. New names go to the end, so
// `write` emits the read order followed by additions.
void ZipPackage::setPart(const QString& name, const QByteArray& data) {
    for (auto& p : parts_) {
        if (p.first == name) {
            p.second = data;
            return;
        }
    }
    parts_.append({name, data});
}

// Removes every part with this name.
void ZipPackage::removePart(const QString& name) {
    parts_.removeIf([&](const auto& p) { return p.first == name; });
}

QStringList ZipPackage::names() const {
    QStringList out;
    for (const auto& p : parts_)
        out << p.first;
    return out;
}

// Every part is deflated, whatever its size. Local headers and data accumulate in `out`, while the
// matching central records build up in `directory` and are appended after all the data.
bool ZipPackage::write(const QString& path, QString* error) const {
    return writeThroughTemporary(path, error, [this](const QString& temporary, QString* err) {
        QByteArray out, directory;
        for (const auto& [name, data] : parts_) {
            const QByteArray utf8Name = name.toUtf8();
            const QByteArray packed = deflateRaw(data);
            const quint32 crc =
                quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
            // Where this part's local header begins, recorded in its central record. It is 32 bits
            // because no zip64 is written.
            const quint32 offset = quint32(out.size());
            // Local header: deflated, UTF-8 names, a fixed time (1980-01-01) so
            // the same parts always give the same file.
            put32(out, 0x04034b50);
            put16(out, 20);
            put16(out, 0x0800);
            put16(out, 8);
            put16(out, 0);
            put16(out, 0x21);
            put32(out, crc);
            put32(out, quint32(packed.size()));
            put32(out, quint32(data.size()));
            put16(out, quint16(utf8Name.size()));
            put16(out, 0);
            out += utf8Name;
            out += packed;

            // The central record repeats the local fields, adds the "version made by" field,
            // writes zero for the comment, disk and attribute fields, and ends with the local
            // header offset.
            put32(directory, 0x02014b50);
            put16(directory, 20);
            put16(directory, 20);
            put16(directory, 0x0800);
            put16(directory, 8);
            put16(directory, 0);
            put16(directory, 0x21);
            put32(directory, crc);
            put32(directory, quint32(packed.size()));
            put32(directory, quint32(data.size()));
            put16(directory, quint16(utf8Name.size()));
            put16(directory, 0);
            put16(directory, 0);
            put16(directory, 0);
            put16(directory, 0);
            put32(directory, 0);
            put32(directory, offset);
            directory += utf8Name;
        }
        const quint32 directoryOffset = quint32(out.size());
        out += directory;
        // The end record has disk numbers 0, the entry count twice (on this disk and in total),
        // the directory's size and offset, and no comment.
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, quint16(parts_.size()));
        put16(out, quint16(parts_.size()));
        put32(out, quint32(directory.size()));
        put32(out, directoryOffset);
        put16(out, 0);
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.flush()) {
            *err = QStringLiteral("无法写入文件：%1").arg(QDir::toNativeSeparators(temporary));
            return false;
        }
        return true;
    });
}

// The temporary name sits in the target's directory so the final rename stays on one file system.
// A random UUID keeps concurrent writes apart. If the writer fails, its partial file is removed.
bool writeThroughTemporary(const QString& path, QString* error,
                           const std::function<bool(const QString&, QString*)>& writer) {
    QFileInfo target(path);
    const QString temporary = target.absolutePath() + QStringLiteral("/.~") +
                              QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".part");
    if (!writer(temporary, error)) {
        QFile::remove(temporary);
        return false;
    }
    // `QFile::rename` does not overwrite an existing file, so the old target is removed first.
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        *error = QStringLiteral("无法保存文件：%1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

} // namespace corvexa::office
