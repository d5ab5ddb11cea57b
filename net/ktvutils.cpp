/*
 * Small helpers that turn caller input into text, bytes, dates or file results, nearly all of them
 * stateless and free to be called in any order. Bad input is answered with a plain value (0, -1,
 * an empty vector, false) rather than an exception of their own. The file functions first pass
 * their path through one converter, so the tests and system calls behind it see forward slashes
 * only. The one piece of lasting state is the record behind numberRecord, which syncNumberText
 * brings back into step after its number has changed.
 */
#include "ktvutils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zqKtv {

namespace {

// Device files report no size; what the boxes read from them is short.
constexpr size_t kDeviceReadLimit = 127;

// Works on fixed ASCII ranges instead of toupper, so the result does not depend on the process
// locale.
int foldAscii(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}

// Paths written for Windows use backslashes; here both separate folders.
std::string nativePath(const char* pszPath)
{
    // A null path becomes the empty string, which the callers then treat as "no such file".
    std::string strPath = pszPath ? pszPath : "";
    for (char& c : strPath) {
        if (c == '\\')
            c = '/';
    }
    return strPath;
}

// Any kind of entry counts, folders included. stat follows symbolic links, so a link whose target
// is gone does not exist here.
bool pathExists(const std::string& strPath)
{
    struct stat st;
    return !strPath.empty() && ::stat(strPath.c_str(), &st) == 0;
}

// A plain prefix test on the text: the path must already have been through nativePath, and a
// relative path that leads into these folders is not recognised.
bool isDevicePath(const std::string& strPath)
{
    return strPath.compare(0, 5, "/sys/") == 0 || strPath.compare(0, 5, "/dev/") == 0;
}

// Appends to data until end of file or until data holds nLimit bytes. On false, data may keep what
// was read before the error, so the caller has to discard it.
bool readAll(int fd, std::vector<uint8_t>& data, size_t nLimit)
{
    uint8_t buf[65536];
    while (data.size() < nLimit) {
        // The loop condition keeps this above zero, so a read that returns 0 can only mean end of
        // file.
        const size_t nWant = std::min(sizeof buf, nLimit - data.size());
        const ssize_t nRead = ::read(fd, buf, nWant);
        if (nRead < 0) {
            // A signal arriving before any byte was read is no failure; the read is repeated.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (nRead == 0)
            break;
        data.insert(data.end(), buf, buf + nRead);
    }
    return true;
}

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kBase64Alphabet: 'A' gives 0, 'a' 26, '0' 52. Everything else, "=" included, gives
// -1, so the caller must strip padding first.
int base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// A fixed set in place of isspace, whose answer can change with the locale.
bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

int strncaseCompareAscii(const char* a, const char* b, int n)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (int i = 0; i < n; ++i) {
        // The cast to unsigned makes bytes above 0x7F sort behind ASCII, whether plain char is
        // signed or not.
        const int ca = foldAscii(static_cast<unsigned char>(a[i]));
        const int cb = foldAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both texts end here, since ca equals cb; going on would read past their terminators.
        if (ca == 0)
            break;
    }
    return 0;
}

int strcaseCompareAscii(const char* a, const char* b)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (size_t i = 0;; ++i) {
        const int ca = foldAscii(static_cast<unsigned char>(a[i]));
        const int cb = foldAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

// Units are converted one at a time, so a surrogate pair comes out as two three-byte sequences. A
// null pIn gives an empty text.
char* utf16ToUtf8(char* pOut, const uint16_t* pIn, int nOutSize)
{
    if (!pOut || nOutSize < 1)
        return pOut;
    int nPos = 0;
    for (const uint16_t* p = pIn; p && *p; ++p) {
        const unsigned c = *p;
        const int nBytes = c < 0x80 ? 1 : (c < 0x800 ? 2 : 3);
        // One byte stays reserved for the NUL. The whole character is measured before its first
        // byte is written, so truncation never leaves half a sequence.
        if (nPos + nBytes > nOutSize - 1)
            break;
        if (nBytes == 1) {
            pOut[nPos++] = char(c);
        } else if (nBytes == 2) {
            pOut[nPos++] = char(0xC0 | (c >> 6));
            pOut[nPos++] = char(0x80 | (c & 0x3F));
        } else {
            // The 16 bits are split 4 + 6 + 6: 0x20AC becomes E2 82 AC.
            pOut[nPos++] = char(0xE0 | (c >> 12));
            pOut[nPos++] = char(0x80 | ((c >> 6) & 0x3F));
            pOut[nPos++] = char(0x80 | (c & 0x3F));
        }
    }
    pOut[nPos] = '\0';
    return pOut;
}

int base64Encode(const uint8_t* pData, int n, char* pOut, int nOutSize)
{
    if (!pData || !pOut || n < 0)
        return -1;
    // Computed in 64 bits because the sum and the product could overflow an int. For n = 4 this is
    // 6 / 3 * 4 = 8, so nOutSize must be at least 9.
    const int64_t nLength = (int64_t(n) + 2) / 3 * 4;
    // The terminating NUL needs a byte of its own behind the text.
    if (nLength > int64_t(INT32_MAX) - 1 || int64_t(nOutSize) < nLength + 1)
        return -1;

    char* pDest = pOut;
    int i = 0;
    for (; i + 2 < n; i += 3) {
        const unsigned v = (unsigned(pData[i]) << 16) | (unsigned(pData[i + 1]) << 8) | pData[i + 2];
        *pDest++ = kBase64Alphabet[(v >> 18) & 0x3F];
        *pDest++ = kBase64Alphabet[(v >> 12) & 0x3F];
        *pDest++ = kBase64Alphabet[(v >> 6) & 0x3F];
        *pDest++ = kBase64Alphabet[v & 0x3F];
    }
    // One or two bytes are left over. The missing ones count as zero bits: the bytes 4D 61 give
    // "TWE=", and 4D alone gives "TQ==".
    if (i < n) {
        const bool bTwo = i + 1 < n;
        const unsigned v = (unsigned(pData[i]) << 16) | (bTwo ? unsigned(pData[i + 1]) << 8 : 0u);
        *pDest++ = kBase64Alphabet[(v >> 18) & 0x3F];
        *pDest++ = kBase64Alphabet[(v >> 12) & 0x3F];
        *pDest++ = bTwo ? kBase64Alphabet[(v >> 6) & 0x3F] : '=';
        *pDest++ = '=';
    }
    *pDest = '\0';
    return int(nLength);
}

// Works in two passes: the text is trimmed and checked completely, then decoded. White space
// inside the text, such as a line break, is rejected; blank text decodes to 0 bytes.
int base64Decode(const char* pText, int n, uint8_t* pOut, int nOutSize)
{
    if (!pText || !pOut || n < 0 || nOutSize < n)
        return -1;

    int nBegin = 0;
    int nEnd = n;
    while (nBegin < nEnd && isBlank(static_cast<unsigned char>(pText[nBegin])))
        ++nBegin;
    while (nEnd > nBegin && isBlank(static_cast<unsigned char>(pText[nEnd - 1])))
        --nEnd;
    // At most two "=" close the last group; nothing may follow them.
    int nPadding = 0;
    while (nEnd > nBegin && pText[nEnd - 1] == '=' && nPadding < 2) {
        --nEnd;
        ++nPadding;
    }
    const int nChars = nEnd - nBegin;
    // Padding, when present, must complete a group of four: "TWE=" has 3 + 1 and passes, "TWE=="
    // has 3 + 2 and fails.
    if (nPadding > 0 && (nChars + nPadding) % 4 != 0)
        return -2;
    // A single leftover character carries 6 bits, too few for a byte.
    if (nChars % 4 == 1)
        return -2;

    // Bad text leaves the output untouched.
    for (int i = nBegin; i < nEnd; ++i) {
        if (base64Value(static_cast<unsigned char>(pText[i])) < 0)
            return -2;
    }

    // Never more than 3 bytes for 4 characters, so nOutSize >= n always holds the result.
    int nOut = 0;
    unsigned nBits = 0;
    int nBitCount = 0;
    for (int i = nBegin; i < nEnd; ++i) {
        const int v = base64Value(static_cast<unsigned char>(pText[i]));
        nBits = (nBits << 6) | unsigned(v);
        nBitCount += 6;
        // For "TWE", T and W (19, 22) give 12 bits, 1238; shifting by 4 yields 77 and leaves 6. E
        // (4) makes that 388 with 10 bits; shifting by 2 yields 97. Bits left at the end are
        // dropped unchecked.
        if (nBitCount >= 8) {
            nBitCount -= 8;
            pOut[nOut++] = uint8_t(nBits >> nBitCount);
            nBits &= (1u << nBitCount) - 1;
        }
    }
    return nOut;
}

// The returned pointer is the buffer's own storage, so it holds only until the buffer is changed
// or destroyed. The text it's becomes 'it'\''s'.
const char* shellEscape(std::vector<char>& buffer, const char* psz)
{
    // Inside single quotes the shell takes every character literally; only the quote itself
    // must leave the quoted span: close, an escaped quote, reopen.
    buffer.clear();
    buffer.push_back('\'');
    for (const char* p = psz ? psz : ""; *p; ++p) {
        if (*p == '\'') {
            static const char kQuote[] = "'\\''";
            // Copies 4 characters and leaves out the array's NUL, which would otherwise cut the
            // word short.
            buffer.insert(buffer.end(), kQuote, kQuote + 4);
        } else {
            buffer.push_back(*p);
        }
    }
    buffer.push_back('\'');
    buffer.push_back('\0');
    return buffer.data();
}

time_t parseDateTime(const char* psz)
{
    if (!psz || !*psz)
        return 0;
    int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0;
    // The skipped separators are not counted, so a date alone gives 3 and the time stays at
    // midnight. Swallowing "-" separately also keeps "-03" from being read as a negative month.
    const int nFields = std::sscanf(psz, "%d%*[^0-9]%d%*[^0-9]%d %d:%d:%d", &nYear, &nMonth,
                                    &nDay, &nHour, &nMinute, &nSecond);
    if (nFields < 3)
        return 0;
    if (nYear < 1900 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour < 0
        || nHour > 23 || nMinute < 0 || nMinute > 59 || nSecond < 0 || nSecond > 60)
        return 0;

    struct tm tmLocal = {};
    tmLocal.tm_year = nYear - 1900;
    tmLocal.tm_mon = nMonth - 1;
    tmLocal.tm_mday = nDay;
    tmLocal.tm_hour = nHour;
    tmLocal.tm_min = nMinute;
    tmLocal.tm_sec = nSecond;
    // A negative value lets mktime find out itself whether daylight saving time applies on that
    // date.
    tmLocal.tm_isdst = -1;
    const time_t t = std::mktime(&tmLocal);
    return t == time_t(-1) ? 0 : t;
}

void formatDate(time_t t, char* pOut, int nSize)
{
    if (!pOut || nSize < 1)
        return;
    struct tm tmLocal = {};
    if (!localtime_r(&t, &tmLocal)) {
        pOut[0] = '\0';
        return;
    }
    std::snprintf(pOut, size_t(nSize), "%d-%.2d-%.2d", tmLocal.tm_year + 1900, tmLocal.tm_mon + 1,
                  tmLocal.tm_mday);
}

void formatHttpDate(char* pOut, int nSize, time_t* pTime)
{
    // HTTP dates use the English names; strftime would follow the process locale.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t tNow = 0;
    if (!pTime)
        pTime = &tNow;
    // Done before the output is checked, so the caller receives the time even when there is no
    // buffer to write to.
    if (*pTime == 0)
        *pTime = std::time(nullptr);
    if (!pOut || nSize < 1)
        return;
    struct tm tmUtc = {};
    if (!gmtime_r(pTime, &tmUtc)) {
        pOut[0] = '\0';
        return;
    }
    std::snprintf(pOut, size_t(nSize), "%s, %.2d %s %d %.2d:%.2d:%.2d GMT", kDays[tmUtc.tm_wday],
                  tmUtc.tm_mday, kMonths[tmUtc.tm_mon], tmUtc.tm_year + 1900, tmUtc.tm_hour,
                  tmUtc.tm_min, tmUtc.tm_sec);
}

bool fileExists(const char* pszPath)
{
    return pathExists(nativePath(pszPath));
}

int64_t fileSize(const char* pszPath)
{
    struct stat st;
    const std::string strPath = nativePath(pszPath);
    // Folders and devices answer 0 too; only regular files have a size here.
    if (strPath.empty() || ::stat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    if (::access(strPath.c_str(), R_OK) != 0)
        return 0;
    return int64_t(st.st_size);
}

std::vector<uint8_t> readFile(const char* pszPath)
{
    std::vector<uint8_t> data;
    const std::string strPath = nativePath(pszPath);
    if (strPath.empty())
        return data;
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return data;

    struct stat st;
    // Leaves room in the count for the NUL appended below.
    size_t nLimit = SIZE_MAX - 1;
    if (isDevicePath(strPath)) {
        nLimit = kDeviceReadLimit;
    } else if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return data;
    } else if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        // Only a hint that saves reallocations, with one byte for the NUL; the reading itself goes
        // on to end of file, even if the file has grown.
        data.reserve(size_t(st.st_size) + 1);
    }
    const bool bOk = readAll(fd, data, nLimit);
    ::close(fd);
    // A read that failed midway returns nothing rather than a truncated file.
    if (!bOk || data.empty())
        return {};
    data.push_back(0);
    return data;
}

bool makeDirectories(const char* pszPath)
{
    // "\\server\share\..." names folders on another machine; read as a local path it would
    // start at the root ("//server" is "/server" here), so nothing is created for it.
    if (pszPath && pszPath[0] == '\\' && pszPath[1] == '\\')
        return false;
    const std::string strPath = nativePath(pszPath);
    if (strPath.empty())
        return false;
    if (pathExists(strPath))
        return true;

    // "." and ".." (a leading "./" or "../") and the root always exist, so only real folders
    // are ever created.
    size_t nPos = 0;
    // Searching from index 1 skips the root slash. For "a/b/c" the prefixes are "a" and "a/b"; the
    // last folder is made after the loop. The second slash of "a//b" gives the prefix "a/", which
    // is skipped.
    while ((nPos = strPath.find('/', nPos + 1)) != std::string::npos) {
        const std::string strPrefix = strPath.substr(0, nPos);
        if (strPrefix.empty() || strPrefix.back() == '/' || pathExists(strPrefix))
            continue;
        // EEXIST is accepted because someone else may have created the folder since the check
        // above.
        if (::mkdir(strPrefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    if (::mkdir(strPath.c_str(), 0777) != 0 && errno != EEXIST)
        return false;
    // Checked again since EEXIST also comes from a link without a target, which is no usable path.
    return pathExists(strPath);
}

NumberRecord& numberRecord()
{
    // Created at the first call and kept until the program ends, so the reference stays valid;
    // access to its fields is not locked.
    static NumberRecord s_record;
    return s_record;
}

void syncNumberText()
{
    NumberRecord& record = numberRecord();
    const std::string& strText = record.strText;
    if (!strText.empty()) {
        char* pEnd = nullptr;
        // strtoll reports overflow through errno but never clears it. Without the reset an old
        // error would force a rewrite.
        errno = 0;
        const long long nRead = std::strtoll(strText.c_str(), &pEnd, 10);
        // The text is compared by value, so "007" is kept for 7, while an empty or partly numeric
        // text is replaced.
        if (errno == 0 && pEnd && *pEnd == '\0' && nRead == record.nValue)
            return;
    }
    // The longest 64-bit number takes 20 characters with its sign, plus the NUL.
    char szText[24];
    std::snprintf(szText, sizeof szText, "%lld", static_cast<long long>(record.nValue));
    record.strText = szText;
}

int queryDiskMounts(std::map<std::string, std::string>& mounts)
{
    // Entries from an earlier call must not pass for current mounts.
    mounts.clear();
    return 0;
}

int stbReservedOperation1()
{
    return 0;
}

int stbReservedOperation2()
{
    return 0;
}

int stbReservedOperation3()
{
    return 0;
}

} // namespace zqKtv
