#include "resources/usage_text.h"

namespace texts {

std::wstring usageText() {
  std::wstring text;
  text += L"使用说明：\r\n";
  text += L"\u3000\u3000先运行quenvar.exe，然后打开您的浏览器即可以无限制地访问互联网的内容。由于使用了Tor内核，"
          L"使用自动代理的时候系统会自动设置浏览器通过127.0.0.1:9050代理服务器上网，您的上网IP地址也会每几分钟变换"
          L"一次，这是正常的，因为系统会自动查找最快的代理服务器，退出程序系统会自动将浏览器的代理设置恢复。注意：第一"
          L"次运行本程序系统需要检测网络配置，可能速度会慢些，第二次启动就没有此问题。\r\n";
  text += L"\r\n";
  text += std::wstring(18, L' ') + L"\r\n";
  text += std::wstring(26, L' ') + L"Url:" + kMakerWeb + L"\r\n";
  text += std::wstring(25, L' ') + L"Mail:" + kMakerMail;
  return text;
}

}  // namespace texts
