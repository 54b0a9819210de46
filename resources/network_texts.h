// What the tray's tip says while the relay is on and Tor has lost its way
// into the network, until Tor says it is back. UTF-8 source, drawn with the
// wide API.
#pragma once

namespace texts {

// The caption, then (in the first) Tor's reason in our words.
inline constexpr const wchar_t* kCircuitsLostTipWhy = L"%：Tor 与网络的连接断了（%），正在重新连接；网页暂时打不开";
inline constexpr const wchar_t* kCircuitsLostTip = L"%：Tor 与网络的连接断了，正在重新连接；网页暂时打不开";
inline constexpr const wchar_t* kDirInfoShortTip = L"%：Tor 的网络目录信息不够用了，正在重新下载；网页暂时打不开";

// Tor's reasons for circuits it can no longer build.
inline constexpr const wchar_t* kCircuitsLostUnreachable = L"连不上任何中继";
inline constexpr const wchar_t* kCircuitsLostClockJumped = L"电脑的时钟跳变了，例如刚从睡眠中醒来";
inline constexpr const wchar_t* kCircuitsLostAddressChanged = L"这台电脑的网络地址变了";

}  // namespace texts
