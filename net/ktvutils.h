#ifndef ZQKTV_KTVUTILS_H
#define ZQKTV_KTVUTILS_H

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

// Text, date and file helpers of the zqKtv library. They work on 8-bit strings (UTF-8 where
// text is meant) and on buffers the caller sizes; every writer stays inside the size it is
// given. File paths may use "/" or "\" as separator.
namespace zqKtv {

// Compares at most n characters with only a to z folded to upper case (bytes above 0x7F
// stay as they are): -1 when a sorts first, 1 when b does, 0 when they are equal within n
// characters or up to a's terminating NUL. A null pointer reads as "".
int strncaseCompareAscii(const char* a, const char* b, int n);
int strcaseCompareAscii(const char* a, const char* b);

// Encodes UTF-16 units up to the input's NUL, one to three bytes each (surrogate halves as
// they are), and stops before a character that would not fit; pOut is always terminated
// when nOutSize is at least 1. Returns pOut.
char* utf16ToUtf8(char* pOut, const uint16_t* pIn, int nOutSize);

// Standard Base64 with "=" padding, NUL-terminated. Returns the encoded length
// 4 * ceil(n / 3), or -1 for a null pointer, a negative n or an output that cannot hold
// that length and its terminating NUL.
int base64Encode(const uint8_t* pData, int n, char* pOut, int nOutSize);
// Decodes standard Base64 (the padding may be left out); white space around the text is
// ignored. Returns the bytes written, -1 for bad arguments (null pointers, negative n,
// nOutSize smaller than n) and -2 for text that is not Base64.
int base64Decode(const char* pText, int n, uint8_t* pOut, int nOutSize);

// psz as one shell word: enclosed in single quotes, each single quote written as '\''. The
// buffer receives the word and its content is returned; null and "" give ''.
const char* shellEscape(std::vector<char>& buffer, const char* psz);

// Reads year, month, day (separated by any non-digits) and then "h:m:s" as local time:
// "2024-03-05 07:08:09" and "2024/3/5 7:8:9" are the same time. 0 for an empty text, a
// text without a date, fields out of range or a time that cannot be represented.
time_t parseDateTime(const char* psz);
// Local date of t as "yyyy-mm-dd" (at most nSize - 1 characters).
void formatDate(time_t t, char* pOut, int nSize);
// t in UTC as "Tue, 05 Mar 2024 07:08:09 GMT", with the English names whatever the locale.
// When *pTime is 0 it is set to the current time first.
void formatHttpDate(char* pOut, int nSize, time_t* pTime);

bool fileExists(const char* pszPath);
// The size in bytes; 0 when the file cannot be read.
int64_t fileSize(const char* pszPath);
// The file's bytes followed by one NUL, so data() reads as C text; the content's length is
// size() - 1. Empty when the file is missing, unreadable or empty. Device files under
// "/sys/" and "/dev/" report no size and are read up to 127 bytes.
std::vector<uint8_t> readFile(const char* pszPath);
// True when the path exists; otherwise creates each missing folder along it in order, then
// the path itself; false as soon as one cannot be created. A leading "./", "../" or root
// is not created. A network share ("\\server\share\...") is another machine's: false, and
// nothing is created.
bool makeDirectories(const char* pszPath);

// Constants shared with the set-top box edition of the library.
constexpr int getStbHttpPort()
{
    return 12080; // the boxes' and the media server's HTTP port
}
constexpr int getStbHttpsPort()
{
    return 12443;
}
constexpr int getStbServicePort()
{
    return 13080;
}
constexpr int getStbReservedNumber()
{
    return 11;
}
constexpr const char* getStbModel()
{
    return "PC-Q9"; // this edition runs on a PC
}
constexpr const char* getStbSystemPartition()
{
    return "/dev/block/platform/hi_mci.1/by-name/system";
}
constexpr const char* getStbStorageSerialFile()
{
    return "/sys/devices/platform/hi_mci.1/mmc_host/mmc0/mmc0:0001/serial";
}
constexpr const char* getStbOtherAppMarker()
{
    return "/tmp/.3rdAppRunning";
}
constexpr const char* getStbUpgradeListName()
{
    return "q9upgrade.lsp";
}
constexpr const char* getEmptyText()
{
    return "";
}

// A process-wide number and its decimal text, both empty at start.
struct NumberRecord
{
    int64_t nValue = 0;
    std::string strText;
};
NumberRecord& numberRecord();
// Sets the record's text to the decimal form of its number unless it already reads as it.
void syncNumberText();

// The mounted media disks by mount point; a PC has none of the boxes' disks, so the map is
// emptied and 0 returned.
int queryDiskMounts(std::map<std::string, std::string>& mounts);

// Operations of the set-top box edition that have nothing to do on a PC: each answers 0.
int stbReservedOperation1();
int stbReservedOperation2();
int stbReservedOperation3();

} // namespace zqKtv

#endif
