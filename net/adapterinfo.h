#ifndef ZQKTV_ADAPTERINFO_H
#define ZQKTV_ADAPTERINFO_H

#include <string>
#include <vector>

namespace zqKtv {

// The local network adapter as the discovery sees it. Texts are NUL-terminated and empty
// until a scan has found an adapter.
struct AdapterRecord
{
    char ipText[20] = {};        // dotted IPv4 address
    char broadcastText[20] = {}; // dotted broadcast address of its subnet
    char macText[20] = {};       // "%.2X:%.2X:%.2X:%.2X:%.2X:%.2X"
    char maskText[20] = {};      // dotted subnet mask
    int nSpareNumber = 0;        // kept for the set-top box edition; nothing fills it here
};

// One interface as the system lists it: the first IPv4 address of each, in system order.
struct AdapterEntry
{
    std::string description; // the interface name
    std::string ipText;
    std::string maskText;
    unsigned char mac[6] = {};
};

// Takes the first entry that is not loopback, unset, link-local (169.x) or named
// "Virtual"; false (and the record unchanged) when none qualifies.
bool pickAdapter(const std::vector<AdapterEntry>& entries, AdapterRecord& record);
// The system's interfaces with an IPv4 address, in the order getifaddrs lists them.
std::vector<AdapterEntry> listAdapters();
bool scanAdapter(AdapterRecord& record);

// Fields of the process-wide record, scanned on first use and then kept for the whole run.
const char* getLocalIp();
const char* getBroadcastAddress();
const char* getMacAddress();
const char* getNetmask();
void refreshAdapterInfo();
// The record's spare number, always 0; since it is never filled, every call scans the
// adapters again (as refreshAdapterInfo does).
int getAdapterSpareNumber();
// A spare text beside the record that nothing fills: always "".
const char* getAdapterSpareText();

// A fresh scan that leaves the shared record alone; false when no adapter qualifies or its
// address is 127.0.0.1.
bool readLocalIp(char* pszOut, int nLen);

} // namespace zqKtv

#endif
