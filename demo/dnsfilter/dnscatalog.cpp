/*
 * Holds the default DNS-filtering catalogue as literal C strings and merges it into a DnsState.
 * seedCatalog adds only what the state lacks: categories are matched through category() and
 * services by key. It can therefore run again on a state that already holds some or all entries,
 * and it reports how many of each it added. Each seed service's comma-separated domains and
 * semicolon-separated extras are split into the lists of a CatalogService, and its risk picks the
 * classification.
 */
#include "demo/dnsfilter/dnsstate.h"

namespace korvane::demo::dns {

namespace {
// Literal strings only; conversion to QString happens in seedCatalog. An empty extras string adds
// no API, CDN or executable lists.
struct SeedService {
    const char *key;
    const char *name;
    const char *risk;
    const char *domains;  // comma separated
    const char *extras;   // "api:…;cdn:…;apps:…"
};

// The services list keeps the order in which services are appended during seeding.
struct SeedCategory {
    const char *key;
    const char *name;
    const char *risk;
    const char *description;
    QList<SeedService> services;
};

// The default catalogue: twelve categories of five services each.
const QList<SeedCategory> &defaultCatalog()
{
    // This is a function-local static, so the list is built once, on the first call, and shared by
    // later calls.
    static const QList<SeedCategory> list = {
        {"cloud-storage", "Cloud storage", "High", "Personal file storage and sync.",
         {{"dropbox", "Dropbox", "High", "dropbox.com,dropboxapi.com,db.tt,dropboxusercontent.com", "api:api.dropboxapi.com;cdn:dropboxstatic.com;apps:Dropbox.exe"},
          {"box", "Box", "Medium", "box.com,boxcdn.net", "api:api.box.com"},
          {"mega", "MEGA", "High", "mega.nz,mega.io", "apps:MEGAsync.exe"},
          {"pcloud", "pCloud", "High", "pcloud.com", ""},
          {"onedrive-personal", "OneDrive (personal)", "Medium", "onedrive.live.com,1drv.ms", "apps:OneDrive.exe"}}},
        {"file-transfer", "File transfer", "High", "Send large files to anyone.",
         {{"wetransfer", "WeTransfer", "High", "wetransfer.com,we.tl", "cdn:wetransfer.net"},
          {"sendanywhere", "Send Anywhere", "High", "send-anywhere.com", ""},
          {"filemail", "Filemail", "High", "filemail.com", ""},
          {"smash", "Smash", "High", "fromsmash.com", ""},
          {"transfernow", "TransferNow", "High", "transfernow.net", ""}}},
        {"social", "Social networks", "Medium", "Social feeds and messaging.",
         {{"facebook", "Facebook", "Medium", "facebook.com,fb.com,fbcdn.net", "cdn:fbcdn.net"},
          {"instagram", "Instagram", "Medium", "instagram.com,cdninstagram.com", ""},
          {"tiktok", "TikTok", "High", "tiktok.com,tiktokcdn.com", "apps:TikTok.exe"},
          {"x", "X", "Medium", "x.com,twitter.com,twimg.com", ""},
          {"reddit", "Reddit", "Low", "reddit.com,redd.it", ""}}},
        {"video", "Video streaming", "Low", "Streaming video sites.",
         {{"youtube", "YouTube", "Low", "youtube.com,youtu.be,ytimg.com,googlevideo.com", "cdn:googlevideo.com"},
          {"netflix", "Netflix", "Low", "netflix.com,nflxvideo.net", ""},
          {"twitch", "Twitch", "Low", "twitch.tv", ""},
          {"vimeo", "Vimeo", "Low", "vimeo.com", ""},
          {"dailymotion", "Dailymotion", "Low", "dailymotion.com", ""}}},
        {"gaming", "Gaming", "Medium", "Game stores and play.",
         {{"steam", "Steam", "Medium", "steampowered.com,steamcommunity.com", "apps:steam.exe"},
          {"epic", "Epic Games", "Medium", "epicgames.com", "apps:EpicGamesLauncher.exe"},
          {"roblox", "Roblox", "Medium", "roblox.com", ""},
          {"battle-net", "Battle.net", "Medium", "battle.net,blizzard.com", ""},
          {"miniclip", "Miniclip", "Low", "miniclip.com", ""}}},
        {"ai-assistants", "AI assistants", "High", "Chat assistants that receive pasted text.",
         {{"chat-assistant-a", "Assistant One", "High", "assistant-one.example,assistant-one-cdn.example", ""},
          {"chat-assistant-b", "Assistant Two", "High", "assistant-two.example", ""},
          {"writer-ai", "WriterAI", "Medium", "writerai.example", ""},
          {"code-helper", "CodeHelper", "Medium", "codehelper.example", ""},
          {"image-gen", "ImageGen", "Medium", "imagegen.example", ""}}},
        {"messaging", "Messaging", "Medium", "Personal chat apps.",
         {{"whatsapp", "WhatsApp", "Medium", "whatsapp.com,whatsapp.net,wa.me", "apps:WhatsApp.exe"},
          {"telegram", "Telegram", "High", "telegram.org,t.me", "apps:Telegram.exe"},
          {"signal", "Signal", "Medium", "signal.org", ""},
          {"discord", "Discord", "Medium", "discord.com,discord.gg,discordapp.com", "apps:Discord.exe"},
          {"viber", "Viber", "Medium", "viber.com", ""}}},
        {"remote-access", "Remote access", "High", "Remote desktop tools that bypass monitoring.",
         {{"anydesk", "AnyDesk", "High", "anydesk.com,net.anydesk.com", "apps:AnyDesk.exe"},
          {"teamviewer", "TeamViewer", "High", "teamviewer.com", "apps:TeamViewer.exe"},
          {"remote-pc", "RemotePC", "High", "remotepc.com", ""},
          {"splashtop", "Splashtop", "High", "splashtop.com", ""},
          {"chrome-remote", "Remote Desktop (browser)", "High", "remotedesktop.google.com", ""}}},
        {"vpn-proxy", "VPN & proxies", "High", "Tunnels that hide traffic.",
         {{"nordvpn", "NordVPN", "High", "nordvpn.com", "apps:NordVPN.exe"},
          {"expressvpn", "ExpressVPN", "High", "expressvpn.com", ""},
          {"protonvpn", "Proton VPN", "High", "protonvpn.com", ""},
          {"hidemyass", "Hide My Ass", "High", "hidemyass.com", ""},
          {"tor", "Tor Project", "High", "torproject.org", "apps:tor.exe"}}},
        {"shopping", "Shopping", "Low", "Online shops.",
         {{"amazon", "Amazon", "Low", "amazon.com,amazon.co.uk", ""},
          {"ebay", "eBay", "Low", "ebay.com", ""},
          {"etsy", "Etsy", "Low", "etsy.com", ""},
          {"aliexpress", "AliExpress", "Medium", "aliexpress.com", ""},
          {"temu", "Temu", "Medium", "temu.com", ""}}},
        {"news", "News", "Low", "News sites.",
         {{"news-daily", "Daily News", "Low", "dailynews.example", ""},
          {"world-times", "World Times", "Low", "worldtimes.example", ""},
          {"tech-wire", "Tech Wire", "Low", "techwire.example", ""},
          {"finance-today", "Finance Today", "Low", "financetoday.example", ""},
          {"sports-now", "Sports Now", "Low", "sportsnow.example", ""}}},
        {"developer", "Developer tools", "Low", "Code hosting and packages.",
         {{"github", "GitHub", "Low", "github.com,githubusercontent.com,github.io", "api:api.github.com;cdn:githubassets.com"},
          {"gitlab", "GitLab", "Low", "gitlab.com", ""},
          {"npm", "npm", "Low", "npmjs.com,npmjs.org", ""},
          {"pastebin", "Pastebin", "High", "pastebin.com", ""},
          {"stackoverflow", "Stack Overflow", "Low", "stackoverflow.com,sstatic.net", "cdn:sstatic.net"}}},
    };
    return list;
}

// SkipEmptyParts makes an empty string give an empty list. "a.example,b.example" gives two
// entries.
QStringList split(const char *text)
{
    return QString::fromUtf8(text).split(u',', Qt::SkipEmptyParts);
}
} // namespace

// Both out pointers must be non-null; they are written only at the end. A second run on the same
// state adds nothing and reports 0 for each.
void DnsState::seedCatalog(int *servicesAdded, int *categoriesAdded)
{
    int addedServices = 0;
    int addedCategories = 0;
    for (const SeedCategory &c : defaultCatalog()) {
        const QString categoryKey = QString::fromLatin1(c.key);
        // An existing category is kept as it is, with its name and risk left unchanged, and its
        // services are still checked below. A new category is appended with its last field false.
        if (!category(categoryKey)) {
            categories.append({categoryKey, QString::fromUtf8(c.name), QString::fromLatin1(c.risk),
                               QString::fromUtf8(c.description), false});
            ++addedCategories;
        }
        for (const SeedService &s : c.services) {
            const QString key = QString::fromLatin1(s.key);
            // The key is compared across all services, whatever their category, so a service
            // already present under another category stays there and is not duplicated.
            const bool known = std::any_of(services.cbegin(), services.cend(),
                                           [&](const CatalogService &e) { return e.key == key; });
            if (known)
                continue;
            CatalogService service;
            service.key = key;
            service.name = QString::fromUtf8(s.name);
            service.categoryKey = categoryKey;
            service.risk = QString::fromLatin1(s.risk);
            service.domains = split(s.domains);
            // Example: the "news-daily" entry gets "Daily News — News sites." as its description.
            service.description = QStringLiteral("%1 — %2").arg(service.name, QString::fromUtf8(c.description));
            // Only the exact text "High" gives the exfiltration classification. "Medium" and "Low"
            // both give "General use".
            service.classification = service.risk == QStringLiteral("High") ? QStringLiteral("Data-exfiltration risk")
                                                                            : QStringLiteral("General use");
            // Every seeded service starts with these two methods. An apps part adds a third.
            service.enforcementMethods = {QStringLiteral("DNS"), QStringLiteral("Browser extension")};
            for (const QString &part : QString::fromUtf8(s.extras).split(u';', Qt::SkipEmptyParts)) {
                // section takes everything after the first colon, so
                // "api:api.a.example,api.b.example" gives both hosts. A part with an unknown
                // prefix is ignored. Unlike split(), these lists keep empty entries.
                const QString values = part.section(u':', 1);
                if (part.startsWith(QStringLiteral("api:")))
                    service.apiDomains = values.split(u',');
                else if (part.startsWith(QStringLiteral("cdn:")))
                    service.cdnDomains = values.split(u',');
                else if (part.startsWith(QStringLiteral("apps:"))) {
                    service.executables = values.split(u',');
                    // An application guard is listed only for services that name executables.
                    service.enforcementMethods.append(QStringLiteral("Application guard"));
                }
            }
            // The service is added only after all of its extras are parsed, so the stored copy has
            // its complete lists.
            services.append(service);
            ++addedServices;
        }
    }
    *servicesAdded = addedServices;
    *categoriesAdded = addedCategories;
}

} // namespace korvane::demo::dns
