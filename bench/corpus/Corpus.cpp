/*
 * Makes synthetic syslog lines in which line n depends on nothing but n, so a line can be made
 * again, or out of order, without storing the rest. Line seeds a generator from n, picks a kind of
 * device by weight, then one of that kind's templates, and writes priority, timestamp and host
 * before the filled template. Template fields go through AppendField, which draws from the same
 * generator, so the order of draws is part of the output: adding or removing one changes what
 * follows it in the line. The tables are constant and no state is kept between calls.
 */
#include "Corpus.h"

#include "LineDraws.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace bench {

namespace {

#include "Templates.inc"

struct Kind {
    const char* const* templates;
    int count;
    int facility;
    const char* hostFormat; // printf with one %02d
    int hosts;
    int weight; // share of the lines, out of the weights' sum
};

// Takes the array by reference, so the length comes from the type and follows edits to the
// templates; a plain pointer would not compile.
template <size_t N> constexpr int Count(const char* const (&)[N])
{
    return int(N);
}

// The order matters: AppendInterface switches on the index in this table. With weights 2, 3, 3 and
// 4, routers get 2 lines in 12 and Linux hosts 4.
const Kind kKinds[] = {
    { kRouterTemplates, Count(kRouterTemplates), 23, "core-rtr%02d.dc1", 16, 2 },
    { kSwitchTemplates, Count(kSwitchTemplates), 22, "sw-acc-%02d.bldg2", 48, 3 },
    { kFirewallTemplates, Count(kFirewallTemplates), 20, "fw-edge-%02d", 6, 3 },
    { kLinuxTemplates, Count(kLinuxTemplates), 3, "srv-%02d.example.com", 64, 4 },
};

const char* const kMonths[]
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

const char* const kUsers[] = { "root", "admin", "alice", "bob", "carol", "deploy", "backup", "nagios",
    "jenkins", "oracle", "postgres", "www-data", "guest", "test", "ubuntu", "pi", "svc_ldap", "mwilson",
    "jchen", "operator" };

const char* const kServices[] = { "nginx", "postfix", "cron", "sshd", "docker", "kubelet", "redis", "mysql",
    "backup", "logrotate", "apt-daily", "certbot", "node-exporter", "grafana", "prometheus", "haproxy",
    "named", "ntp", "core-sw01", "dist-sw02", "edge-rtr1", "ap-3f-12" };

const char* const kPaths[] = { "/", "/index.html", "/api/v1/events", "/api/v2/users/login", "/static/app.js",
    "/static/css/main.css", "/favicon.ico", "/wp-login.php", "/health", "/metrics", "/images/logo.png",
    "/cgi-bin/luci", "/.env", "/etc/passwd", "/var/log/syslog", "/home/backup/db.tar.gz", "/robots.txt",
    "/api/v1/orders?page=2", "/login?next=%2Fadmin", "/download/report.pdf" };

const char* const kProtocols[] = { "tcp", "udp", "TCP", "UDP", "icmp" };

// AppendField draws the index with a literal 14, which has to match the number of entries here.
const int kWellKnownPorts[] = { 22, 53, 80, 123, 161, 443, 445, 514, 993, 3306, 3389, 5432, 8080, 8443 };

void AppendAddress(std::string& out, Draws& draws)
{
    // The first octet stops at 223, below the multicast range, and the last runs from 1 to 254.
    if (draws.Below(3) == 0) // outside, anywhere
        Append(out, "%d.%d.%d.%d", 1 + draws.Below(223), draws.Below(256), draws.Below(256),
            1 + draws.Below(254));
    else
        Append(out, "10.%d.%d.%d", draws.Skewed(40), draws.Skewed(16), 1 + draws.Below(254));
}

// Names follow the device: kind 0 is a router, 1 a switch, 2 a firewall, and anything else gets a
// Linux-style name.
void AppendInterface(std::string& out, Draws& draws, int kind)
{
    switch (kind) {
    case 0:
        Append(out, draws.Below(2) ? "GigabitEthernet0/%d/%d" : "TenGigabitEthernet%d/0/%d", draws.Below(4),
            draws.Below(8));
        break;
    case 1:
        Append(out, draws.Below(4) ? "Gi%d/0/%d" : "Ethernet1/%d", 1 + draws.Below(4), 1 + draws.Skewed(48));
        break;
    case 2:
        Append(out, "ethernet1/%d", 1 + draws.Below(8));
        break;
    default:
        Append(out, "eth%d", draws.Below(3));
        break;
    }
}

// Fills one field of a template; false for a name that is no field (then the brace is text).
bool AppendField(std::string& out, std::string_view name, Draws& draws, int kind, int64 line)
{
    if (name == "ip")
        AppendAddress(out, draws);
    else if (name == "ip6")
        Append(out, "fe80::%x:%x:%x:%x", draws.Below(65536), draws.Below(65536), draws.Below(65536),
            draws.Below(65536));
    else if (name == "port")
        Append(out, "%d", draws.Below(3) ? kWellKnownPorts[draws.Skewed(14)] : 1024 + draws.Below(64511));
    else if (name == "n")
        Append(out, "%d", draws.Skewed(1000));
    else if (name == "N")
        Append(out, "%llu", (unsigned long long)(draws.Next() % 100000000));
    else if (name == "pid")
        Append(out, "%d", 300 + draws.Skewed(60000));
    else if (name == "user")
        out += kUsers[draws.Skewed(int(std::size(kUsers)))];
    else if (name == "if")
        AppendInterface(out, draws, kind);
    else if (name == "mac")
        Append(out, "%02x:%02x:%02x:%02x:%02x:%02x", 0x00, 0x1b + draws.Skewed(8), draws.Below(256),
            draws.Below(256), draws.Below(256), draws.Below(256));
    else if (name == "hex")
        Append(out, "%08llx", (unsigned long long)(draws.Next() & 0xFFFFFFFF));
    else if (name == "vlan")
        Append(out, "%d", 1 + draws.Skewed(400));
    else if (name == "ms")
        Append(out, "%d.%03d", draws.Skewed(2000), draws.Below(1000));
    else if (name == "proto")
        out += kProtocols[draws.Skewed(int(std::size(kProtocols)))];
    else if (name == "dur")
        Append(out, "%02d:%02d:%02d", int(line / 1440000 % 24), int(line / 24000 % 60), int(line / 400 % 60));
    else if (name == "path")
        out += kPaths[draws.Skewed(int(std::size(kPaths)))];
    else if (name == "svc")
        out += kServices[draws.Skewed(int(std::size(kServices)))];
    else
        return false;
    return true;
}

} // namespace

// Replaces whatever out held, so a caller can reuse one string over many lines.
void Corpus::Line(int64 n, std::string& out)
{
    out.clear();
    // The multiplier is odd, so different n give different seeds modulo 2^64.
    Draws draws(uint64(n) * 0x2545F4914F6CDD1Dull);
    int weights = 0;
    for (const Kind& kind : kKinds)
        weights += kind.weight;
    int pick = draws.Below(weights);
    int kindIndex = 0;
    // Walks the weights: a pick of 6 becomes 4, then 1, and stops at index 2, the firewalls. The
    // pick must be below the sum, or the walk would leave the table.
    while (pick >= kKinds[kindIndex].weight)
        pick -= kKinds[kindIndex++].weight;
    const Kind& kind = kKinds[kindIndex];

    std::string_view entry = kind.templates[draws.Skewed(kind.count)];
    auto field = [&](std::string& text, std::string_view name) {
        return AppendField(text, name, draws, kindIndex, n);
    };
    // The bar parts the text before the colon from the message. Each template needs one: without
    // it npos + 1 wraps to 0 and the whole entry would appear twice.
    size_t bar = entry.find('|');
    int severity = 2 + draws.Skewed(6);
    // Four hundred lines a second from midnight on the 22nd of December.
    int64 second = n / 400;
    Append(out, "<%d>%s %2d %02d:%02d:%02d ", kind.facility * 8 + severity, kMonths[11],
        22 + int(second / 86400 % 9), int(second / 3600 % 24), int(second / 60 % 60), int(second % 60));
    Append(out, kind.hostFormat, 1 + draws.Skewed(kind.hosts));
    out += ' ';
    Fill(out, entry.substr(0, bar), field);
    out += ": ";
    Fill(out, entry.substr(bar + 1), field);
}

std::string Corpus::Line(int64 n)
{
    std::string line;
    Line(n, line);
    return line;
}

int Corpus::TemplateCount()
{
    int count = 0;
    for (const Kind& kind : kKinds)
        count += kind.count;
    return count;
}

} // namespace bench
