#include "adapterinfo.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <map>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>

namespace zqKtv {

namespace {

std::mutex& recordMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

AdapterRecord& sharedRecord()
{
    static AdapterRecord s_record;
    return s_record;
}

void copyText(char* pszDest, size_t nDestSize, const std::string& str, size_t nMaxChars)
{
    const size_t n = std::min({str.size(), nMaxChars, nDestSize - 1});
    std::memcpy(pszDest, str.data(), n);
    pszDest[n] = '\0';
}

bool parseDotted(const char* psz, in_addr& addr)
{
    return inet_pton(AF_INET, psz, &addr) == 1;
}

const char* queryField(char* pField)
{
    std::lock_guard<std::mutex> lock(recordMutex());
    if (!pField[0])
        scanAdapter(sharedRecord());
    return pField;
}

} // namespace

bool pickAdapter(const std::vector<AdapterEntry>& entries, AdapterRecord& record)
{
    for (const AdapterEntry& entry : entries) {
        const std::string& ip = entry.ipText;
        if (ip == "127.0.0.1" || ip == "0.0.0.0" || ip.compare(0, 4, "169.") == 0
            || entry.description.find("Virtual") != std::string::npos)
            continue;

        in_addr ipAddr, maskAddr;
        if (!parseDotted(ip.c_str(), ipAddr) || !parseDotted(entry.maskText.c_str(), maskAddr))
            continue;

        std::snprintf(record.macText, sizeof record.macText, "%.2X:%.2X:%.2X:%.2X:%.2X:%.2X",
                      entry.mac[0], entry.mac[1], entry.mac[2], entry.mac[3], entry.mac[4],
                      entry.mac[5]);
        copyText(record.ipText, sizeof record.ipText, ip, 15);
        copyText(record.maskText, sizeof record.maskText, entry.maskText, 15);

        // Every host bit set: 192.168.2.7/23 broadcasts to 192.168.3.255.
        in_addr broadcast;
        broadcast.s_addr = ipAddr.s_addr | ~maskAddr.s_addr;
        char szBroadcast[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &broadcast, szBroadcast, sizeof szBroadcast);
        copyText(record.broadcastText, sizeof record.broadcastText, szBroadcast, 15);
        return true;
    }
    return false;
}

std::vector<AdapterEntry> listAdapters()
{
    std::vector<AdapterEntry> entries;
    ifaddrs* pList = nullptr;
    if (getifaddrs(&pList) != 0)
        return entries;

    std::map<std::string, std::vector<unsigned char>> macs;
    for (ifaddrs* p = pList; p; p = p->ifa_next) {
        if (p->ifa_addr && p->ifa_addr->sa_family == AF_PACKET) {
            const auto* pLink = reinterpret_cast<const sockaddr_ll*>(p->ifa_addr);
            if (pLink->sll_halen == 6)
                macs[p->ifa_name].assign(pLink->sll_addr, pLink->sll_addr + 6);
        }
    }

    for (ifaddrs* p = pList; p; p = p->ifa_next) {
        if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET || !p->ifa_netmask)
            continue;
        bool bSeen = false;
        for (const AdapterEntry& e : entries)
            bSeen = bSeen || e.description == p->ifa_name;
        if (bSeen)
            continue; // only an interface's first address counts

        AdapterEntry entry;
        entry.description = p->ifa_name;
        char sz[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr, sz,
                  sizeof sz);
        entry.ipText = sz;
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(p->ifa_netmask)->sin_addr, sz,
                  sizeof sz);
        entry.maskText = sz;
        const auto it = macs.find(entry.description);
        if (it != macs.end())
            std::memcpy(entry.mac, it->second.data(), 6);
        entries.push_back(entry);
    }
    freeifaddrs(pList);
    return entries;
}

bool scanAdapter(AdapterRecord& record)
{
    return pickAdapter(listAdapters(), record);
}

const char* getLocalIp()
{
    return queryField(sharedRecord().ipText);
}

const char* getBroadcastAddress()
{
    return queryField(sharedRecord().broadcastText);
}

const char* getMacAddress()
{
    return queryField(sharedRecord().macText);
}

const char* getNetmask()
{
    return queryField(sharedRecord().maskText);
}

void refreshAdapterInfo()
{
    std::lock_guard<std::mutex> lock(recordMutex());
    scanAdapter(sharedRecord());
}

int getAdapterSpareNumber()
{
    std::lock_guard<std::mutex> lock(recordMutex());
    AdapterRecord& record = sharedRecord();
    if (record.nSpareNumber == 0)
        scanAdapter(record);
    return record.nSpareNumber;
}

const char* getAdapterSpareText()
{
    static const char s_szSpareText[20] = {};
    return s_szSpareText;
}

bool readLocalIp(char* pszOut, int nLen)
{
    if (!pszOut || nLen <= 0)
        return false;
    AdapterRecord record;
    {
        std::lock_guard<std::mutex> lock(recordMutex());
        if (!scanAdapter(record))
            return false;
    }
    if (std::strcmp(record.ipText, "127.0.0.1") == 0)
        return false;
    copyText(pszOut, size_t(nLen), record.ipText, size_t(nLen) - 1);
    return true;
}

} // namespace zqKtv
