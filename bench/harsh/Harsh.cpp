/*
 * Builds one synthetic syslog line from its number. Harsh::Line seeds a Draws generator with the
 * number, picks a shape, writes the priority, time and host, then passes the shape's tag and
 * message to Fill, with AppendField as the callback that writes a braced field. One generator runs
 * through the whole line, so adding, dropping or reordering a draw changes the fields after it.
 * The tables are constant, so calls share no changing state.
 */
#include "Harsh.h"

#include "LineDraws.h"

#include <cstdio>
#include <string_view>

namespace bench {

namespace {

// "tag|message"; fields in braces are drawn per line: {ip4} {ip6} {port} {hex8} {hex16} {hex32} {hex40}
// {hex64} {uuid} {b64} {n} {pid} {user} {host}.
const char* const kShapes[] = {
    "sshd[{pid}]|Accepted publickey for {user} from {ip4} port {port} ssh2: ED25519 SHA256:{b64}",
    "sshd[{pid}]|Failed password for invalid user {user} from {ip4} port {port} ssh2",
    "sshd[{pid}]|Connection closed by authenticating user {user} {ip6} port {port} [preauth]",
    "kernel|[UFW BLOCK] IN=eth0 OUT= MAC={mac} SRC={ip4} DST={ip4} LEN={n} TOS=0x00 PREC=0x00 TTL={n} "
    "ID={n} DF PROTO=TCP SPT={port} DPT={port} WINDOW={n} RES=0x00 SYN URGP=0",
    "kernel|[UFW BLOCK] IN=eth0 OUT= SRC={ip6} DST={ip6} LEN={n} TC=0 HOPLIMIT={n} FLOWLBL={n} PROTO=UDP "
    "SPT={port} DPT={port} LEN={n}",
    "nginx|{ip4} - - \"GET /api/v2/objects/{hex32} HTTP/1.1\" 200 {n} \"-\" \"curl/8.5.0\" rid={hex32}",
    "nginx|{ip6} - {user} \"POST /session/{uuid}/refresh HTTP/2.0\" 204 0 rt={ms} rid={hex16}",
    "haproxy[{pid}]|{ip4}:{port} [fe_https~] be_app/srv{n} {n}/{n}/{n}/{n}/{n} 200 {n} - - ---- "
    "trace={hex32}",
    "named[{pid}]|client @0x{hex16} {ip4}#{port} ({hex8}.cdn.example.net): query: {hex8}.cdn.example.net "
    "IN AAAA +E(0)K ({ip4})",
    "dnsmasq[{pid}]|reply {hex16}.s3.example.com is {ip6}",
    "charon|{n}[IKE] IKE_SA vpn[{n}] established between {ip4}[{ip4}]...{ip4}[{user}] spi {hex16}_i "
    "{hex16}_r",
    "charon|{n}[CFG] received proposals: ESP:AES_GCM_16_256/NO_EXT_SEQ, spi 0x{hex8} from {ip6}",
    "kubelet[{pid}]|pod_workers.go:{n}] \"Pod started\" pod=\"default/app-{hex8}-{hex4}\" "
    "podUID={uuid} containerID=containerd://{hex64}",
    "containerd[{pid}]|time=\"{ms}\" level=info msg=\"shim disconnected\" id={hex64} namespace=k8s.io",
    "vault[{pid}]|core: successful mount: namespace=\"\" path=secret/{hex8}/ type=kv accessor={hex40}",
    "postfix/smtpd[{pid}]|{hex16}: client=unknown[{ip4}], sasl_method=LOGIN, sasl_username={user}",
    "postfix/qmgr[{pid}]|{hex16}: from=<{user}@{host}>, size={n}, nrcpt=1 (queue active)",
    "systemd[1]|session-{n}.scope: Deactivated successfully; consumed {ms}s CPU time, id {uuid}",
    "fw-edge|flow {hex16} {ip4}:{port} -> {ip4}:{port} proto 6 bytes {n} pkts {n} action=allow",
    "fw-edge|flow {hex16} [{ip6}]:{port} -> [{ip6}]:{port} proto 17 bytes {n} action=deny rule {n}",
    "openvpn[{pid}]|{user}/{ip4}:{port} MULTI_sva: pool returned IPv4={ip4}, IPv6={ip6}",
    "radiusd[{pid}]|Login OK: [{user}] (from client ap-{hex4} port {n} cli {mac}) session {hex32}",
};

// Drawn with std::size as the bound, so names can be added freely, though that changes which user
// the existing line numbers get.
const char* const kUsers[] = { "root", "admin", "alice", "bob", "deploy", "backup", "git", "ubuntu", "oracle",
    "test", "svc-ci", "jchen", "mwilson", "postgres", "guest", "operator" };

const char* const kDomains[] = { "example.com", "mail.example.org", "corp.example.net", "example.io" };

void AppendHex(std::string& out, Draws& draws, int digits)
{
    static const char kDigits[] = "0123456789abcdef";
    uint64 bits = 0;
    for (int i = 0; i < digits; i++) {
        // A 64-bit draw holds 16 hex digits, so 40 digits take three draws. Digits come out lowest
        // four bits first: a draw ending in 0x1f starts "f1".
        if (i % 16 == 0)
            bits = draws.Next();
        out += kDigits[bits & 15];
        bits >>= 4;
    }
}

void AppendBase64(std::string& out, Draws& draws, int digits)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    uint64 bits = 0;
    for (int i = 0; i < digits; i++) {
        // Ten digits use 60 bits of a draw and the top four are dropped; an eleventh would have
        // only those four left.
        if (i % 10 == 0)
            bits = draws.Next();
        out += kDigits[bits & 63];
        bits >>= 6;
    }
}

// Returns false, with nothing appended and nothing drawn, for a name it does not know.
bool AppendField(std::string& out, std::string_view name, Draws& draws)
{
    if (name == "ip4") {
        uint64 a = draws.Next();
        // The first octet runs from 1 to 223, which leaves out 0 and the multicast range. With a =
        // 0x0A0B0C0D, a % 223 is 17 and the address is 18.12.11.10.
        Append(
            out, "%d.%d.%d.%d", int(1 + a % 223), int(a >> 8 & 255), int(a >> 16 & 255), int(a >> 24 & 255));
    } else if (name == "ip6") {
        uint64 a = draws.Next();
        uint64 b = draws.Next();
        // The documentation prefix is fixed and the other 96 bits are random. The shift by 48
        // needs no mask, as only 16 bits remain.
        Append(out, "2001:db8:%x:%x:%x:%x:%x:%x", int(a & 0xFFFF), int(a >> 16 & 0xFFFF),
            int(a >> 32 & 0xFFFF), int(a >> 48), int(b & 0xFFFF), int(b >> 16 & 0xFFFF));
    } else if (name == "port") {
        // Gives 1024 to 65534, above the well-known ports.
        Append(out, "%d", 1024 + draws.Below(64511));
    } else if (name == "n") {
        Append(out, "%d", draws.Below(100000));
    } else if (name == "ms") {
        Append(out, "%d.%03d", draws.Below(100), draws.Below(1000));
    } else if (name == "pid") {
        Append(out, "%d", 100 + draws.Below(4000000));
    } else if (name == "mac") {
        uint64 a = draws.Next();
        Append(out, "%02x:%02x:%02x:%02x:%02x:%02x", int(a & 255), int(a >> 8 & 255), int(a >> 16 & 255),
            int(a >> 24 & 255), int(a >> 32 & 255), int(a >> 40 & 255));
    } else if (name == "uuid") {
        AppendHex(out, draws, 8);
        out += '-';
        AppendHex(out, draws, 4);
        // The 4 is the version digit of a random UUID, so only three digits are drawn for this
        // group.
        out += "-4";
        AppendHex(out, draws, 3);
        out += '-';
        AppendHex(out, draws, 4);
        out += '-';
        AppendHex(out, draws, 12);
    } else if (name == "b64") {
        // 43 digits is the length of a 32-byte SHA-256 hash in base64 without padding.
        AppendBase64(out, draws, 43);
    } else if (name == "user") {
        out += kUsers[draws.Below(int(std::size(kUsers)))];
    } else if (name == "host") {
        out += kDomains[draws.Below(int(std::size(kDomains)))];
    } else if (name.starts_with("hex")) {
        // Other names that start with "hex" also get 64 digits, so a new length needs its own case
        // here.
        AppendHex(out, draws,
            name == "hex4"        ? 4
                : name == "hex8"  ? 8
                : name == "hex16" ? 16
                : name == "hex32" ? 32
                : name == "hex40" ? 40
                                  : 64);
    } else {
        return false;
    }
    return true;
}

} // namespace

void Harsh::Line(int64 n, std::string& out)
{
    out.clear();
    // Unsigned arithmetic wraps, and the odd multiplier keeps the seeds of different line numbers
    // different.
    Draws draws(uint64(n) * 0x2545F4914F6CDD1Dull + 0x5851F42D4C957F2Dull);
    auto field = [&](std::string& text, std::string_view name) { return AppendField(text, name, draws); };
    std::string_view shape = kShapes[draws.Below(int(std::size(kShapes)))];
    // The first bar splits tag from message, so a message may hold more. Each shape needs one:
    // without it, npos + 1 wraps to 0 and the whole shape is written twice.
    size_t bar = shape.find('|');
    // Two hundred lines a second from midnight on the 3rd of January, from a hundred hosts.
    int64 second = n / 200;
    Append(out, "<%d>Jan %2d %02d:%02d:%02d host-%03d.example.net ", 8 + draws.Below(150),
        3 + int(second / 86400 % 28), int(second / 3600 % 24), int(second / 60 % 60), int(second % 60),
        draws.Below(100));
    Fill(out, shape.substr(0, bar), field);
    out += ": ";
    Fill(out, shape.substr(bar + 1), field);
}

} // namespace bench
