// A fresh layer and fresh greeting globals for each test, with helpers that read the
// call and message records the greeting leaves behind.
#pragma once

#include <gtest/gtest.h>
#include <winlayer.h>

#include "splash.h"

#include <string>
#include <vector>

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        winlayer::Reset();
        winlayer::UseVirtualClock(true);
        winlayer::SetScreenSize(1024, 768);
        // The greeting's globals live as long as the process; each test starts from zero.
        g_hInstance = nullptr;
        g_hbrPicture = nullptr;
        g_hdibPicture = nullptr;
        g_hbmPicture = nullptr;
        g_cyPicture = 0;
        g_cxPicture = 0;
        g_hwndPicture = nullptr;
        g_iPicture = 0;
    }
    void TearDown() override { winlayer::Reset(); }

    static HINSTANCE Instance() { return GetModuleHandleA(nullptr); }
    static int RunGreeting() { return WinMain(Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWDEFAULT); }

    // Call-log lines that start with prefix.
    static std::vector<std::string> Calls(const std::string &prefix) {
        std::vector<std::string> out;
        for (const std::string &line : winlayer::CallLog())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
    // Index of the first call-log line at or after from that starts with prefix; -1 if none.
    static long FirstCall(const std::string &prefix, size_t from = 0) {
        const auto &log = winlayer::CallLog();
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
        return -1;
    }
    static long LastCall(const std::string &prefix) {
        const auto &log = winlayer::CallLog();
        for (size_t i = log.size(); i-- > 0;)
            if (log[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
        return -1;
    }
    // The nth window created (from 0): each creation starts with its WM_NCCREATE.
    static HWND NthCreated(size_t n) {
        size_t seen = 0;
        for (const auto &r : winlayer::MessageLog())
            if (r.message == WM_NCCREATE && seen++ == n) return r.hwnd;
        return nullptr;
    }
    static std::vector<winlayer::MessageRecord> Messages(HWND hwnd, UINT message) {
        std::vector<winlayer::MessageRecord> out;
        for (const auto &r : winlayer::MessageLog())
            if (r.hwnd == hwnd && r.message == message) out.push_back(r);
        return out;
    }

    // A resource set that is the program's own less the entries of one type.
    static void UseResourcesWithout(const std::string &type) {
        winlayer::UseModuleResources();
        std::vector<winlayer::ResourceEntry> kept;
        for (const auto &e : winlayer::ResourceEntries())
            if (e.type != type) kept.push_back(e);
        std::vector<uint8_t> image = winlayer::BuildResourceImage(kept);
        winlayer::SetResourceImage(image.data(), image.size());
    }
};
