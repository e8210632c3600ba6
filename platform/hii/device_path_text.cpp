/*
 * Converts UEFI device paths between their binary nodes and their text form, and offers both
 * directions as firmware protocols. Towards text, a path is walked node by node, and a node
 * without a fitting form of its own is written as a generic Path(...) with its raw bytes. From
 * text, the string is split into instances and nodes, a table keyed by node name turns the
 * arguments into a body, and a header is put in front. The two directions mirror each other, so a
 * change to a node's text or layout has to be made in both. The protocol callbacks reach their
 * object through a static pointer and return copies made through the object's boot services.
 */
#include "platform/hii/device_path_text.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>

#include "platform/hii/device_path_util.h"
#include "platform/hii/hii_pool.h"

namespace host {
namespace {

using Bytes = std::vector<uint8_t>;

std::u16string Widen(const std::string &s) { return std::u16string(s.begin(), s.end()); }

std::string Hex(uint64_t v) {
  char buf[24];
  snprintf(buf, sizeof(buf), "0x%llX", static_cast<unsigned long long>(v));
  return buf;
}

// Copies through memcpy because node fields are packed and often unaligned, such as the UINT64 at
// body offset 4 of a memory-mapped node. The bytes are taken in host order.
template <class T>
T Rd(const uint8_t *p) {
  T v;
  memcpy(&v, p, sizeof(T));
  return v;
}

// The first three groups are printed as numbers, so on a little-endian host the leading bytes 78
// 56 34 12 read "12345678". The last eight bytes keep their memory order. GuidFrom undoes this.
std::string GuidText(const uint8_t *p) {
  EFI_GUID g;
  memcpy(&g, p, sizeof(g));
  char buf[40];
  snprintf(buf, sizeof(buf), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
           g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

// The bytes of a MAC address node's address that its interface type uses:
// 6 for Ethernet (types 0 and 1), the whole field for any other type.
size_t MacAddressLength(UINT8 if_type) { return if_type <= 1 ? 6 : 32; }

std::string HexBytes(const uint8_t *p, size_t n, const char *separator = "") {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < n; ++i) {
    if (i != 0) s += separator;
    snprintf(buf, sizeof(buf), "%02X", p[i]);
    s += buf;
  }
  return s;
}

// The comma depends on the text so far being non-empty, so an empty first part would lose its
// comma and shift the arguments. Callers pass non-empty parts.
std::string Args(std::initializer_list<std::string> parts) {
  std::string s;
  for (const auto &p : parts) {
    if (!s.empty()) s += ',';
    s += p;
  }
  return s;
}

// USB classes with a text form of their own (the class number is implied).
struct UsbClassName {
  uint8_t cls;
  int subclass;  // -1: the text carries the subclass
  const char *name;
};
// Both directions use this table: NodeText searches it for a name and Parsers() registers a parser
// under each name, so a new row takes effect in both. Class 0xFE is told apart by subclass; its
// other subclasses fall back to UsbClass(...).
constexpr UsbClassName kUsbClasses[] = {
    {0x01, -1, "UsbAudio"},     {0x02, -1, "UsbCDCControl"},  {0x03, -1, "UsbHID"},        {0x06, -1, "UsbImage"},
    {0x07, -1, "UsbPrinter"},   {0x08, -1, "UsbMassStorage"}, {0x09, -1, "UsbHub"},        {0x0A, -1, "UsbCDCData"},
    {0x0B, -1, "UsbSmartCard"}, {0x0E, -1, "UsbVideo"},       {0xDC, -1, "UsbDiagnostic"}, {0xE0, -1, "UsbWireless"},
    {0xFE, 1, "UsbDeviceFirmwareUpdate"}, {0xFE, 2, "UsbIrdaBridge"}, {0xFE, 3, "UsbTestAndMeasurement"},
};

// Indexed by the BBS device type. Entry 0 is null, so users must keep the index within 1 to 6.
constexpr const char *kBbsTypes[] = {nullptr, "Floppy", "HD", "CDROM", "PCMCIA", "USB", "Network"};

// The fallback form: type and subtype in decimal, then the body in hex if there is one. A PCI node
// with the three body bytes 00 1F 05 becomes "Path(1,1,001F05)", which the "Path" parser reads
// back.
std::string Generic(const uint8_t *p, size_t len) {
  std::string s = "Path(" + std::to_string(p[0]) + "," + std::to_string(p[1]);
  if (len > 4) s += "," + HexBytes(p + 4, len - 4);
  return s + ")";
}

// Reads 16 GUID bytes at b without a check, so callers must make sure that n is at least 16. Bytes
// past the GUID become a second, hex argument.
std::string Vendor(const char *name, const uint8_t *b, size_t n) {
  std::string s = std::string(name) + "(" + GuidText(b);
  if (n > 16) s += "," + HexBytes(b + 16, n - 16);
  return s + ")";
}

// The text of a node of len bytes (len >= 4).
std::string NodeText(const uint8_t *p, size_t len) {
  // A specific form is used when subtype and body size both fit. Any mismatch leaves the switch
  // and ends in Generic, so bytes that the specific text could not carry are still shown.
  uint8_t type = p[0], sub = p[1];
  const uint8_t *b = p + 4;
  size_t n = len - 4;
  switch (type) {
    case HARDWARE_DEVICE_PATH:
      // The body stores the function before the device, while the text puts the device first:
      // bytes 02 1F give "Pci(0x1F,0x2)".
      if (sub == HW_PCI_DP && n == 2) return "Pci(" + Args({Hex(b[1]), Hex(b[0])}) + ")";
      if (sub == HW_PCCARD_DP && n == 1) return "PcCard(" + Hex(b[0]) + ")";
      if (sub == HW_MEMMAP_DP && n == 20) return "MemoryMapped(" + Args({Hex(Rd<UINT32>(b)), Hex(Rd<UINT64>(b + 4)), Hex(Rd<UINT64>(b + 12))}) + ")";
      if (sub == HW_VENDOR_DP && n >= 16) return Vendor("VenHw", b, n);
      if (sub == HW_CONTROLLER_DP && n == 4) return "Ctrl(" + Hex(Rd<UINT32>(b)) + ")";
      break;
    case ACPI_DEVICE_PATH:
      if (sub == ACPI_DP && n == 8) {
        UINT32 hid = Rd<UINT32>(b), uid = Rd<UINT32>(b + 4);
        if (hid == EFI_PNP_ID(0x0A03)) return "PciRoot(" + Hex(uid) + ")";
        if (hid == EFI_PNP_ID(0x0A08)) return "PcieRoot(" + Hex(uid) + ")";
        char buf[16];
        // The low half 0x41D0 is the encoded "PNP" vendor and the high half the product number, so
        // 0x050141D0 prints as "PNP0501". Other vendors print as the whole 32-bit number.
        if ((hid & 0xFFFF) == 0x41D0)
          snprintf(buf, sizeof(buf), "PNP%04X", hid >> 16);
        else
          snprintf(buf, sizeof(buf), "0x%08X", hid);
        return "Acpi(" + Args({buf, Hex(uid)}) + ")";
      }
      if (sub == ACPI_ADR_DP && n >= 4 && n % 4 == 0) {
        std::string s = "AcpiAdr(";
        for (size_t i = 0; i < n; i += 4) s += (i ? "," : "") + Hex(Rd<UINT32>(b + i));
        return s + ")";
      }
      break;
    case MESSAGING_DEVICE_PATH:
      if (sub == MSG_ATAPI_DP && n == 4)
        return "Ata(" + Args({b[0] == 0 ? "Primary" : b[0] == 1 ? "Secondary" : Hex(b[0]), b[1] == 0 ? "Master" : b[1] == 1 ? "Slave" : Hex(b[1]),
                              Hex(Rd<UINT16>(b + 2))}) + ")";
      if (sub == MSG_SCSI_DP && n == 4) return "Scsi(" + Args({Hex(Rd<UINT16>(b)), Hex(Rd<UINT16>(b + 2))}) + ")";
      if (sub == MSG_USB_DP && n == 2) return "USB(" + Args({Hex(b[0]), Hex(b[1])}) + ")";
      if (sub == MSG_USB_CLASS_DP && n == 7) {
        std::string vid = Hex(Rd<UINT16>(b)), pid = Hex(Rd<UINT16>(b + 2));
        for (const auto &c : kUsbClasses) {
          // A row with subclass -1 matches on the class alone; the others need the subclass to
          // match as well. What the name already implies is left out of the arguments, and
          // UsbClassBody puts it back.
          if (c.cls != b[4] || (c.subclass >= 0 && c.subclass != b[5])) continue;
          if (c.subclass >= 0) return std::string(c.name) + "(" + Args({vid, pid, Hex(b[6])}) + ")";
          return std::string(c.name) + "(" + Args({vid, pid, Hex(b[5]), Hex(b[6])}) + ")";
        }
        return "UsbClass(" + Args({vid, pid, Hex(b[4]), Hex(b[5]), Hex(b[6])}) + ")";
      }
      if (sub == MSG_USB_WWID_DP && n >= 6 && n % 2 == 0) {
        std::string serial;
        bool plain = true;
        // The serial number starts after three 16-bit fields and fills the rest of the body as
        // 16-bit characters without a terminator. A body of 6 bytes gives an empty serial, written
        // as "".
        for (size_t i = 6; i + 1 < n; i += 2) {
          UINT16 c = Rd<UINT16>(b + i);
          // The serial is written between quotes and narrowed to one byte per character, so a
          // quote or a character outside printable ASCII would not survive. Such a node takes the
          // Path(...) form.
          plain &= c >= 0x20 && c < 0x7F && c != '"';
          serial += char(c);
        }
        // The body order is interface, vendor, product, but the text order is vendor, product,
        // interface, serial.
        if (plain) return "UsbWwid(" + Args({Hex(Rd<UINT16>(b + 2)), Hex(Rd<UINT16>(b + 4)), Hex(Rd<UINT16>(b)), "\"" + serial + "\""}) + ")";
        break;
      }
      if (sub == MSG_DEVICE_LOGICAL_UNIT_DP && n == 1) return "Unit(" + Hex(b[0]) + ")";
      if (sub == MSG_SATA_DP && n == 6) return "Sata(" + Args({Hex(Rd<UINT16>(b)), Hex(Rd<UINT16>(b + 2)), Hex(Rd<UINT16>(b + 4))}) + ")";
      if (sub == MSG_MAC_ADDR_DP && n == 33) {
        // An Ethernet address is 6 bytes; bytes past it would not read back.
        size_t mac_len = MacAddressLength(b[32]);
        bool padded = true;
        // The text shows only the first mac_len bytes and the parser refills the rest with zeros.
        // A node with other bytes there must keep its full body through Path(...).
        for (size_t i = mac_len; i < 32; ++i) padded &= b[i] == 0;
        if (padded) return "MAC(" + Args({HexBytes(b, mac_len), Hex(b[32])}) + ")";
        break;
      }
      if (sub == MSG_VENDOR_DP && n >= 16) return Vendor("VenMsg", b, n);
      if (sub == MSG_NVME_NAMESPACE_DP && n == 12) return "NVMe(" + Args({Hex(Rd<UINT32>(b)), HexBytes(b + 4, 8, "-")}) + ")";
      if (sub == MSG_URI_DP) {
        std::string uri(reinterpret_cast<const char *>(b), n);
        bool plain = true;
        // Parentheses would disturb the nesting that SplitTop counts, so a URI holding one is
        // written as Path(...). Commas may stay, because the "Uri" parser joins its arguments
        // again.
        for (char c : uri) plain &= c > 0x20 && c < 0x7F && c != '(' && c != ')';
        if (plain) return "Uri(" + uri + ")";
      }
      break;
    case MEDIA_DEVICE_PATH:
      if (sub == MEDIA_HARDDRIVE_DP && n == 38) {
        // Body layout: partition number at 0, start at 4, size at 12, 16 signature bytes at 20,
        // then the partition format and signature type at 36 and 37.
        UINT8 mbr_type = b[36], sig_type = b[37];
        std::string kind = mbr_type == MBR_TYPE_PCAT ? "MBR" : mbr_type == MBR_TYPE_EFI_PARTITION_TABLE_HEADER ? "GPT" : std::to_string(mbr_type);
        std::string sig;
        const uint8_t *s = b + 20;
        bool rest_zero = true;
        // An MBR signature fills only the first 4 of the 16 bytes. The other 12 do not appear in
        // its text, so they must be zero for the short form to be complete.
        for (int i = 4; i < 16; ++i) rest_zero &= s[i] == 0;
        if (sig_type == SIGNATURE_TYPE_GUID)
          sig = GuidText(s);
        else if (sig_type == SIGNATURE_TYPE_MBR && rest_zero)
          sig = Hex(Rd<UINT32>(s));
        else if (sig_type == NO_DISK_SIGNATURE && Rd<UINT32>(s) == 0 && rest_zero)
          sig = "0";
        else
          break;
        // The text names the signature type only through its form: keep the
        // pairs that read back to the same bytes.
        bool standard = (mbr_type == MBR_TYPE_PCAT && sig_type == SIGNATURE_TYPE_MBR) ||
                        (mbr_type == MBR_TYPE_EFI_PARTITION_TABLE_HEADER && sig_type == SIGNATURE_TYPE_GUID) ||
                        (sig_type == NO_DISK_SIGNATURE && mbr_type != MBR_TYPE_PCAT && mbr_type != MBR_TYPE_EFI_PARTITION_TABLE_HEADER);
        // For example, a GPT disk with an MBR signature would read back as a GUID signature or not
        // at all, so it is written as Path(...).
        if (!standard) break;
        return "HD(" + Args({std::to_string(Rd<UINT32>(b)), kind, sig, Hex(Rd<UINT64>(b + 4)), Hex(Rd<UINT64>(b + 12))}) + ")";
      }
      if (sub == MEDIA_CDROM_DP && n == 20) return "CDROM(" + Args({Hex(Rd<UINT32>(b)), Hex(Rd<UINT64>(b + 4)), Hex(Rd<UINT64>(b + 12))}) + ")";
      if (sub == MEDIA_VENDOR_DP && n >= 16) return Vendor("VenMedia", b, n);
      if (sub == MEDIA_PROTOCOL_DP && n == 16) return "Media(" + GuidText(b) + ")";
      if (sub == MEDIA_PIWG_FW_FILE_DP && n == 16) return "FvFile(" + GuidText(b) + ")";
      if (sub == MEDIA_PIWG_FW_VOL_DP && n == 16) return "Fv(" + GuidText(b) + ")";
      // The first four bytes are not part of the text and the parser writes them as zero, so a
      // node with another value there keeps the Path(...) form.
      if (sub == MEDIA_RELATIVE_OFFSET_RANGE_DP && n == 20 && Rd<UINT32>(b) == 0)
        return "Offset(" + Args({Hex(Rd<UINT64>(b + 4)), Hex(Rd<UINT64>(b + 12))}) + ")";
      break;
    case BBS_DEVICE_PATH:
      // The last byte must be zero before b + 4 is read as a C string, otherwise the read could
      // run past the node. Five bytes is the minimum: type, flags and an empty description.
      if (sub == BBS_BBS_DP && n >= 5 && b[n - 1] == 0) {
        std::string desc(reinterpret_cast<const char *>(b + 4));
        // A length other than n - 5 means a zero byte inside the description, and the text would
        // drop what follows it. Quotes, commas and parentheses are kept out because they have a
        // meaning in the text form.
        if (desc.size() != n - 5 || desc.find_first_of("\",()") != std::string::npos) break;
        UINT16 t = Rd<UINT16>(b);
        std::string type_text = t >= 1 && t <= 6 ? kBbsTypes[t] : Hex(t);
        return "BBS(" + Args({type_text, "\"" + desc + "\"", Hex(Rd<UINT16>(b + 2))}) + ")";
      }
      break;
    default:
      break;
  }
  return Generic(p, len);
}

// ---- From text ----

// Splits at top-level separators (outside parentheses and quotes).
std::vector<std::u16string_view> SplitTop(std::u16string_view s, char16_t sep) {
  // The parts are views into s, so s must outlive them. Empty parts are kept, and empty input
  // gives one empty part. Split at ',', "0x1,\"a,b\"" gives two parts, since the second comma is
  // quoted.
  std::vector<std::u16string_view> out;
  int depth = 0;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c == u'"') quoted = !quoted;
    // Skips everything between quotes, so parentheses in a quoted string do not change the depth.
    if (quoted) continue;
    if (c == u'(') ++depth;
    if (c == u')') --depth;
    if (c == sep && depth == 0) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(s.substr(start));
  return out;
}

// A character outside ASCII becomes 0x7F, which is no digit and occurs in no node name, so it
// cannot pass as part of either.
std::string Narrow(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? char(c) : '\x7F';
  return out;
}

// Accepts decimal, or hex after "0x"; leading zeros do not mean octal, so "010" is ten. A bare
// "0x" is too short to count as hex and fails at the 'x'. On failure *out is left alone.
bool Number(const std::string &s, uint64_t *out, uint64_t max = UINT64_MAX) {
  if (s.empty()) return false;
  bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  uint64_t v = 0;
  for (size_t i = hex ? 2 : 0; i < s.size(); ++i) {
    char c = s[i];
    int d = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10 : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    uint64_t base = hex ? 16 : 10;
    // Tests for overflow before it can happen. In hex with digit F the limit for v is
    // 0x0FFFFFFFFFFFFFFF, which leads exactly to UINT64_MAX; one more is refused.
    if (v > (UINT64_MAX - uint64_t(d)) / base) return false;
    v = v * base + uint64_t(d);
  }
  if (v > max) return false;
  *out = v;
  return true;
}

int HexNibble(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; }

// Appends to *out and may have added some bytes before it meets a bad digit, so callers must drop
// the buffer on failure. An empty string succeeds and adds nothing.
bool HexData(const std::string &s, Bytes *out) {
  if (s.size() % 2 != 0) return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    int hi = HexNibble(s[i]), lo = HexNibble(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(uint8_t(hi << 4 | lo));
  }
  return true;
}

bool GuidFrom(const std::string &s, Bytes *out) {
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
  // Without the dashes 32 digits remain, which give 16 bytes in text order. The first three fields
  // are then built as numbers from the high byte down, so their memory order comes out as GuidText
  // expects.
  std::string digits = s.substr(0, 8) + s.substr(9, 4) + s.substr(14, 4) + s.substr(19, 4) + s.substr(24);
  Bytes raw;
  if (!HexData(digits, &raw)) return false;
  EFI_GUID g;
  g.Data1 = UINT32(raw[0]) << 24 | UINT32(raw[1]) << 16 | UINT32(raw[2]) << 8 | raw[3];
  g.Data2 = UINT16(raw[4] << 8 | raw[5]);
  g.Data3 = UINT16(raw[6] << 8 | raw[7]);
  memcpy(g.Data4, raw.data() + 8, 8);
  const uint8_t *p = reinterpret_cast<const uint8_t *>(&g);
  out->insert(out->end(), p, p + 16);
  return true;
}

// Collects a node's bytes after the 4-byte header. Put appends sizeof(T) bytes in host order, so
// the type of each argument sets the field width and the order of calls sets the layout.
struct Body {
  Bytes b;
  template <class T>
  void Put(T v) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&v);
    b.insert(b.end(), p, p + sizeof(T));
  }
};

// Strips the quotes only as a pair; text with a quote at one end alone is returned unchanged.
std::string Unquote(const std::string &s) { return s.size() >= 2 && s.front() == '"' && s.back() == '"' ? s.substr(1, s.size() - 2) : s; }

using Parser = std::function<bool(const std::vector<std::string> &, uint8_t *type, uint8_t *sub, Body *)>;

// Reads each argument as a number of the given maximum into the body.
template <class... T>
bool Numbers(const std::vector<std::string> &a, Body *body) {
  if (a.size() != sizeof...(T)) return false;
  // The fold runs the lambda once per type from left to right, so argument i meets the i-th type
  // and its maximum: "0x100" fails for a UINT8. After a failure the remaining arguments are
  // skipped, and the body may already hold earlier values.
  size_t i = 0;
  bool ok = true;
  (
      [&] {
        uint64_t v;
        if (!ok || !Number(a[i++], &v, std::numeric_limits<T>::max())) {
          ok = false;
          return;
        }
        body->Put(T(v));
      }(),
      ...);
  return ok;
}

// Makes a table entry whose type and subtype do not depend on the arguments. The closure captures
// by copy because it outlives this call.
Parser Fixed(uint8_t type, uint8_t sub, std::function<bool(const std::vector<std::string> &, Body *)> f) {
  return [=](const std::vector<std::string> &a, uint8_t *t, uint8_t *s, Body *body) {
    *t = type;
    *s = sub;
    return f(a, body);
  };
}

bool VendorBody(const std::vector<std::string> &a, Body *body) {
  // One argument is the GUID alone; a second one is appended after it as raw hex data, the reverse
  // of Vendor.
  if (a.empty() || a.size() > 2 || !GuidFrom(a[0], &body->b)) return false;
  return a.size() == 1 || HexData(a[1], &body->b);
}

// PciRoot and PcieRoot are ACPI nodes with a fixed hardware id, so the text carries just the UID
// and the id comes from pnp.
bool AcpiRoot(UINT32 pnp, const std::vector<std::string> &a, Body *body) {
  uint64_t uid;
  if (a.size() != 1 || !Number(a[0], &uid, UINT32_MAX)) return false;
  body->Put(EFI_PNP_ID(pnp));
  body->Put(UINT32(uid));
  return true;
}

bool UsbClassBody(int cls, int subclass, const std::vector<std::string> &a, Body *body) {
  // UsbClass(vid,pid,class,sub,proto); named classes leave out what they fix.
  std::vector<std::string> full = a;
  // Restores the five-argument form. "UsbHID(vid,pid,sub,proto)" gets class 0x3 at index 2;
  // "UsbIrdaBridge(vid,pid,proto)" gets 0xFE at index 2 and then 0x2 at index 3. The class must go
  // in first, so that the subclass lands between it and the protocol.
  if (cls >= 0) {
    if (full.size() != (subclass >= 0 ? 3u : 4u)) return false;
    full.insert(full.begin() + 2, Hex(uint64_t(cls)));
    if (subclass >= 0) full.insert(full.begin() + 3, Hex(uint64_t(subclass)));
  }
  return Numbers<UINT16, UINT16, UINT8, UINT8, UINT8>(full, body);
}

// The table is built on the first call and shared afterwards. Names are matched exactly, including
// case, and have to equal the ones NodeText writes.
const std::map<std::string, Parser> &Parsers() {
  static const std::map<std::string, Parser> table = [] {
    std::map<std::string, Parser> t;
    t["Pci"] = Fixed(HARDWARE_DEVICE_PATH, HW_PCI_DP, [](const auto &a, Body *b) {
      uint64_t dev, fn;
      if (a.size() != 2 || !Number(a[0], &dev, 0xFF) || !Number(a[1], &fn, 0xFF)) return false;
      // Function before device, the reverse of the argument order.
      b->Put(UINT8(fn));
      b->Put(UINT8(dev));
      return true;
    });
    t["PcCard"] = Fixed(HARDWARE_DEVICE_PATH, HW_PCCARD_DP, [](const auto &a, Body *b) { return Numbers<UINT8>(a, b); });
    t["MemoryMapped"] = Fixed(HARDWARE_DEVICE_PATH, HW_MEMMAP_DP, [](const auto &a, Body *b) { return Numbers<UINT32, UINT64, UINT64>(a, b); });
    t["VenHw"] = Fixed(HARDWARE_DEVICE_PATH, HW_VENDOR_DP, VendorBody);
    t["Ctrl"] = Fixed(HARDWARE_DEVICE_PATH, HW_CONTROLLER_DP, [](const auto &a, Body *b) { return Numbers<UINT32>(a, b); });
    t["PciRoot"] = Fixed(ACPI_DEVICE_PATH, ACPI_DP, [](const auto &a, Body *b) { return AcpiRoot(0x0A03, a, b); });
    t["PcieRoot"] = Fixed(ACPI_DEVICE_PATH, ACPI_DP, [](const auto &a, Body *b) { return AcpiRoot(0x0A08, a, b); });
    t["Acpi"] = Fixed(ACPI_DEVICE_PATH, ACPI_DP, [](const auto &a, Body *b) {
      if (a.size() != 2) return false;
      uint64_t hid, uid;
      // "PNP0501" is read as 0x0501 and packed with the vendor code into 0x050141D0. Any other
      // form must be a 32-bit number, which is stored as it stands.
      if (a[0].size() == 7 && a[0].compare(0, 3, "PNP") == 0) {
        if (!Number("0x" + a[0].substr(3), &hid, 0xFFFF)) return false;
        hid = EFI_PNP_ID(UINT32(hid));
      } else if (!Number(a[0], &hid, UINT32_MAX)) {
        return false;
      }
      if (!Number(a[1], &uid, UINT32_MAX)) return false;
      b->Put(UINT32(hid));
      b->Put(UINT32(uid));
      return true;
    });
    t["AcpiAdr"] = Fixed(ACPI_DEVICE_PATH, ACPI_ADR_DP, [](const auto &a, Body *b) {
      for (const auto &x : a) {
        uint64_t v;
        if (!Number(x, &v, UINT32_MAX)) return false;
        b->Put(UINT32(v));
      }
      // At least one address is required; an empty list would give a body that NodeText does not
      // accept for this form.
      return !a.empty();
    });
    t["Ata"] = Fixed(MESSAGING_DEVICE_PATH, MSG_ATAPI_DP, [](const auto &a, Body *b) {
      if (a.size() != 3) return false;
      std::vector<std::string> n = a;
      // The names are replaced by their numbers so that one numeric parser handles both spellings.
      // "Ata(0,1,0)" and "Ata(Primary,Slave,0)" give the same node.
      if (n[0] == "Primary") n[0] = "0";
      if (n[0] == "Secondary") n[0] = "1";
      if (n[1] == "Master") n[1] = "0";
      if (n[1] == "Slave") n[1] = "1";
      return Numbers<UINT8, UINT8, UINT16>(n, b);
    });
    t["Scsi"] = Fixed(MESSAGING_DEVICE_PATH, MSG_SCSI_DP, [](const auto &a, Body *b) { return Numbers<UINT16, UINT16>(a, b); });
    t["USB"] = Fixed(MESSAGING_DEVICE_PATH, MSG_USB_DP, [](const auto &a, Body *b) { return Numbers<UINT8, UINT8>(a, b); });
    t["UsbClass"] = Fixed(MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP, [](const auto &a, Body *b) { return UsbClassBody(-1, -1, a, b); });
    for (const auto &c : kUsbClasses) {
      int cls = c.cls, subclass = c.subclass;
      t[c.name] = Fixed(MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP, [cls, subclass](const auto &a, Body *b) { return UsbClassBody(cls, subclass, a, b); });
    }
    t["UsbWwid"] = Fixed(MESSAGING_DEVICE_PATH, MSG_USB_WWID_DP, [](const auto &a, Body *b) {
      uint64_t vid, pid, iface;
      if (a.size() != 4 || !Number(a[0], &vid, 0xFFFF) || !Number(a[1], &pid, 0xFFFF) || !Number(a[2], &iface, 0xFFFF)) return false;
      // The interface goes first in the body although it is the third argument.
      b->Put(UINT16(iface));
      b->Put(UINT16(vid));
      b->Put(UINT16(pid));
      for (char c : Unquote(a[3])) b->Put(UINT16(uint8_t(c)));
      return true;
    });
    t["Unit"] = Fixed(MESSAGING_DEVICE_PATH, MSG_DEVICE_LOGICAL_UNIT_DP, [](const auto &a, Body *b) { return Numbers<UINT8>(a, b); });
    t["Sata"] = Fixed(MESSAGING_DEVICE_PATH, MSG_SATA_DP, [](const auto &a, Body *b) { return Numbers<UINT16, UINT16, UINT16>(a, b); });
    t["MAC"] = Fixed(MESSAGING_DEVICE_PATH, MSG_MAC_ADDR_DP, [](const auto &a, Body *b) {
      uint64_t if_type;
      Bytes mac;
      // The digit count must suit the interface type: 12 hex digits for types 0 and 1, 64 for the
      // others.
      if (a.size() != 2 || !HexData(a[0], &mac) || !Number(a[1], &if_type, 0xFF) || mac.size() != MacAddressLength(UINT8(if_type)))
        return false;
      // The address field is 32 bytes whatever the type, which with the type byte makes the 33
      // bytes NodeText looks for.
      mac.resize(32, 0);
      b->b = mac;
      b->Put(UINT8(if_type));
      return true;
    });
    t["VenMsg"] = Fixed(MESSAGING_DEVICE_PATH, MSG_VENDOR_DP, VendorBody);
    t["NVMe"] = Fixed(MESSAGING_DEVICE_PATH, MSG_NVME_NAMESPACE_DP, [](const auto &a, Body *b) {
      uint64_t nsid;
      if (a.size() != 2 || !Number(a[0], &nsid, UINT32_MAX)) return false;
      std::string digits;
      // Dashes are dropped wherever they stand, so only the count of 8 bytes matters, not the
      // grouping.
      for (char c : a[1])
        if (c != '-') digits += c;
      Bytes eui;
      if (!HexData(digits, &eui) || eui.size() != 8) return false;
      b->Put(UINT32(nsid));
      b->b.insert(b->b.end(), eui.begin(), eui.end());
      return true;
    });
    t["Uri"] = Fixed(MESSAGING_DEVICE_PATH, MSG_URI_DP, [](const auto &a, Body *b) {
      std::string uri;
      // The argument list was split at commas, which a URI may contain, so the pieces are joined
      // again: "Uri(a,b)" yields the body "a,b".
      for (size_t i = 0; i < a.size(); ++i) uri += (i ? "," : "") + a[i];
      b->b.assign(uri.begin(), uri.end());
      return true;
    });
    t["HD"] = Fixed(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, [](const auto &a, Body *b) {
      uint64_t part, start, size, mbr_type = 0;
      if (a.size() != 5 || !Number(a[0], &part, UINT32_MAX) || !Number(a[3], &start) || !Number(a[4], &size)) return false;
      Bytes sig;
      uint8_t sig_type;
      if (a[1] == "MBR") {
        uint64_t s;
        if (!Number(a[2], &s, UINT32_MAX)) return false;
        mbr_type = MBR_TYPE_PCAT;
        sig_type = SIGNATURE_TYPE_MBR;
        Body word;
        word.Put(UINT32(s));
        sig = word.b;
      } else if (a[1] == "GPT") {
        if (!GuidFrom(a[2], &sig)) return false;
        mbr_type = MBR_TYPE_EFI_PARTITION_TABLE_HEADER;
        sig_type = SIGNATURE_TYPE_GUID;
      } else {
        uint64_t s;
        // For a partition format given as a number, the signature must be zero, since the text has
        // no way to name its type.
        if (!Number(a[1], &mbr_type, 0xFF) || !Number(a[2], &s) || s != 0) return false;
        sig_type = NO_DISK_SIGNATURE;
      }
      // Pads the 4-byte MBR signature, or the absent one, to the fixed field of 16. The body then
      // has 4 + 8 + 8 + 16 + 2 = 38 bytes.
      sig.resize(16, 0);
      b->Put(UINT32(part));
      b->Put(UINT64(start));
      b->Put(UINT64(size));
      b->b.insert(b->b.end(), sig.begin(), sig.end());
      b->Put(UINT8(mbr_type));
      b->Put(UINT8(sig_type));
      return true;
    });
    t["CDROM"] = Fixed(MEDIA_DEVICE_PATH, MEDIA_CDROM_DP, [](const auto &a, Body *b) { return Numbers<UINT32, UINT64, UINT64>(a, b); });
    t["VenMedia"] = Fixed(MEDIA_DEVICE_PATH, MEDIA_VENDOR_DP, VendorBody);
    auto guid_only = [](const auto &a, Body *b) { return a.size() == 1 && GuidFrom(a[0], &b->b); };
    t["Media"] = Fixed(MEDIA_DEVICE_PATH, MEDIA_PROTOCOL_DP, guid_only);
    t["FvFile"] = Fixed(MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_FILE_DP, guid_only);
    t["Fv"] = Fixed(MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_VOL_DP, guid_only);
    t["Offset"] = Fixed(MEDIA_DEVICE_PATH, MEDIA_RELATIVE_OFFSET_RANGE_DP, [](const auto &a, Body *b) {
      // Writes the leading word that the text leaves out; the offsets must follow it.
      b->Put(UINT32(0));
      return Numbers<UINT64, UINT64>(a, b);
    });
    t["BBS"] = Fixed(BBS_DEVICE_PATH, BBS_BBS_DP, [](const auto &a, Body *b) {
      if (a.size() < 2 || a.size() > 3) return false;
      uint64_t type = 0, flags = 0;
      bool named = false;
      for (uint64_t i = 1; i <= 6; ++i)
        if (a[0] == kBbsTypes[i]) {
          type = i;
          named = true;
        }
      // A type without a name is given as a number. The flags may be left out and are then 0.
      if (!named && !Number(a[0], &type, 0xFFFF)) return false;
      if (a.size() == 3 && !Number(a[2], &flags, 0xFFFF)) return false;
      b->Put(UINT16(type));
      b->Put(UINT16(flags));
      std::string desc = Unquote(a[1]);
      b->b.insert(b->b.end(), desc.begin(), desc.end());
      // The description ends with a zero byte, which NodeText requires.
      b->b.push_back(0);
      return true;
    });
    // Not wrapped in Fixed, because here type and subtype come from the arguments. This form can
    // describe a node of any kind, including an end node, which DevicePathOfText has to refuse
    // itself.
    t["Path"] = [](const std::vector<std::string> &a, uint8_t *type, uint8_t *sub, Body *b) {
      uint64_t ty, st;
      if (a.size() < 2 || a.size() > 3 || !Number(a[0], &ty, 0xFF) || !Number(a[1], &st, 0xFF)) return false;
      *type = uint8_t(ty);
      *sub = uint8_t(st);
      return a.size() == 2 || HexData(a[2], &b->b);
    };
    return t;
  }();
  return table;
}

std::optional<Bytes> MakeNode(uint8_t type, uint8_t sub, const Bytes &body) {
  // The length field has 16 bits and counts the 4 header bytes, so a body may have at most 65531
  // bytes.
  if (body.size() + 4 > 0xFFFF) return std::nullopt;
  uint16_t len = uint16_t(body.size() + 4);
  // The length is stored low byte first: an 8-byte body gives 12, written as 0C 00.
  Bytes node = {type, sub, uint8_t(len), uint8_t(len >> 8)};
  node.insert(node.end(), body.begin(), body.end());
  return node;
}

}  // namespace

std::optional<std::u16string> TextOfDeviceNode(const EFI_DEVICE_PATH_PROTOCOL *node) {
  if (node == nullptr || NodeLength(node) < sizeof(EFI_DEVICE_PATH_PROTOCOL)) return std::nullopt;
  // An end node has empty text, which differs from nullopt, the result for a null or too short
  // node.
  if (node->Type == END_DEVICE_PATH_TYPE) return std::u16string();
  const uint8_t *p = reinterpret_cast<const uint8_t *>(node);
  if (node->Type == MEDIA_DEVICE_PATH && node->SubType == MEDIA_FILEPATH_DP) {
    // File paths keep every UCS-2 character they hold.
    size_t n = NodeLength(node) - 4;
    // The plain file path form needs whole 16-bit characters and a closing zero, because the
    // parser adds that zero itself. Other bodies go on to the Path(...) form.
    if (n >= 2 && n % 2 == 0 && Rd<UINT16>(p + 4 + n - 2) == 0) {
      std::u16string text;
      bool plain = true;
      for (size_t i = 0; i + 2 < n; i += 2) {
        char16_t c = Rd<UINT16>(p + 4 + i);
        // '/' and ',' would split the text, and '(' could make it look like a named node. Control
        // characters, among them a zero before the end, are refused too, so such paths are written
        // in hex.
        plain &= c >= 0x20 && c != u'/' && c != u',' && c != u'(' && c != 0x7F;
        text += c;
      }
      // An empty name would vanish between separators when read back, so it is written as
      // "Path(4,4,0000)".
      if (plain && !text.empty()) return text;
    }
  }
  return Widen(NodeText(p, NodeLength(node)));
}

std::optional<std::u16string> TextOfDevicePath(const EFI_DEVICE_PATH_PROTOCOL *path) {
  size_t total = DevicePathSize(path);
  if (total == 0) return std::nullopt;
  const uint8_t *p = reinterpret_cast<const uint8_t *>(path);
  std::u16string text;
  bool first = true;
  for (size_t pos = 0; pos < total;) {
    const auto *node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(p + pos);
    pos += NodeLength(node);
    if (node->Type == END_DEVICE_PATH_TYPE) {
      if (node->SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE) break;
      text += u',';
      // After the ',' of a new instance the next node gets no '/' in front, as at the start of the
      // path.
      first = true;
      continue;
    }
    if (!first) text += u'/';
    first = false;
    // Dereferencing relies on each node being at least as long as its header, since
    // TextOfDeviceNode returns nothing for a shorter one.
    text += *TextOfDeviceNode(node);
  }
  return text;
}

std::optional<std::vector<uint8_t>> DeviceNodeOfText(std::u16string_view text) {
  size_t open = text.find(u'(');
  // Text counts as a named node only if it has a '(' and ends in ')'. A known name with bad
  // arguments fails, while an unknown name such as "Foo(1)" is taken as a file path.
  if (open != std::u16string_view::npos && !text.empty() && text.back() == u')') {
    auto it = Parsers().find(Narrow(text.substr(0, open)));
    if (it != Parsers().end()) {
      std::u16string_view inner = text.substr(open + 1, text.size() - open - 2);
      std::vector<std::string> args;
      // SplitTop returns one empty part for empty input, so "Uri()" must skip it to get no
      // arguments.
      if (!inner.empty())
        for (auto a : SplitTop(inner, u',')) args.push_back(Narrow(a));
      uint8_t type = 0, sub = 0;
      Body body;
      if (!it->second(args, &type, &sub, &body)) return std::nullopt;
      return MakeNode(type, sub, body.b);
    }
  }
  // Anything else is a file path.
  if (text.empty()) return std::nullopt;
  // The characters are stored low byte first with a closing zero: "\a" becomes 5C 00 61 00 00 00,
  // a node of 10 bytes with its header.
  Bytes body;
  for (char16_t c : text) {
    body.push_back(uint8_t(c));
    body.push_back(uint8_t(c >> 8));
  }
  body.insert(body.end(), {0, 0});
  return MakeNode(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, body);
}

std::optional<std::vector<uint8_t>> DevicePathOfText(std::u16string_view text) {
  Bytes path;
  if (!text.empty()) {
    auto instances = SplitTop(text, u',');
    for (size_t i = 0; i < instances.size(); ++i) {
      for (auto node_text : SplitTop(instances[i], u'/')) {
        // Empty parts add nothing, so a leading '/' or a doubled one is accepted.
        if (node_text.empty()) continue;
        auto node = DeviceNodeOfText(node_text);
        // An end node written as a node would cut the path short where it
        // stands (instances are separated by ',' and the end is implied), and
        // no path has a node of type 0: walkers of paths stop at either.
        if (!node || node->empty() || ((*node)[0] & 0x7F) == END_DEVICE_PATH_TYPE || (*node)[0] == 0) return std::nullopt;
        path.insert(path.end(), node->begin(), node->end());
      }
      // An end-of-instance node goes between instances but not after the last, where the end of
      // the whole path follows.
      if (i + 1 < instances.size()) path.insert(path.end(), {END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE, 4, 0});
    }
  }
  // Added for empty text as well, which therefore gives a valid path of one 4-byte end node.
  path.insert(path.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
  return path;
}

// The protocol functions get no object argument, so they find their object through these pointers.
// The object constructed last is the one they use.
DevicePathToText *DevicePathToText::current_ = nullptr;
DevicePathFromText *DevicePathFromText::current_ = nullptr;

DevicePathToText::DevicePathToText(EFI_BOOT_SERVICES *bs) : bs_(bs) {
  current_ = this;
  // The lambda captures nothing, which lets it convert to the plain function pointer the protocol
  // holds. Both BOOLEAN options are ignored, so the text is the same whatever the caller asks for.
  protocol_.ConvertDeviceNodeToText = [](const EFI_DEVICE_PATH_PROTOCOL *node, BOOLEAN, BOOLEAN) EFIAPI -> CHAR16 * {
    auto text = TextOfDeviceNode(node);
    return text && current_ != nullptr ? PoolString(current_->bs_, *text) : nullptr;
  };
  protocol_.ConvertDevicePathToText = [](const EFI_DEVICE_PATH_PROTOCOL *path, BOOLEAN, BOOLEAN) EFIAPI -> CHAR16 * {
    auto text = TextOfDevicePath(path);
    return text && current_ != nullptr ? PoolString(current_->bs_, *text) : nullptr;
  };
}

DevicePathToText::~DevicePathToText() {
  // Clears the pointer only if it still refers to this object; a newer one may have taken it over
  // and must stay reachable.
  if (current_ == this) current_ = nullptr;
}

EFI_STATUS DevicePathToText::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  // Boot services given to the constructor take precedence. They are filled in before the protocol
  // is published, because the callbacks allocate their results through bs_.
  if (bs_ == nullptr) bs_ = bs;
  return InstallOne(bs, handle, EFI_DEVICE_PATH_TO_TEXT_PROTOCOL_GUID, Protocol());
}

DevicePathFromText::DevicePathFromText(EFI_BOOT_SERVICES *bs) : bs_(bs) {
  current_ = this;
  protocol_.ConvertTextToDeviceNode = [](const CHAR16 *text) EFIAPI -> EFI_DEVICE_PATH_PROTOCOL * {
    // The null test must come before the conversion to a string view, which would read through the
    // pointer to find the length.
    if (text == nullptr || current_ == nullptr) return nullptr;
    auto node = DeviceNodeOfText(text);
    // The node's vector is gone when the callback returns, so the caller gets a copy made through
    // boot services.
    return node ? static_cast<EFI_DEVICE_PATH_PROTOCOL *>(PoolCopy(current_->bs_, node->data(), node->size())) : nullptr;
  };
  protocol_.ConvertTextToDevicePath = [](const CHAR16 *text) EFIAPI -> EFI_DEVICE_PATH_PROTOCOL * {
    if (text == nullptr || current_ == nullptr) return nullptr;
    // Text that does not parse gives a null pointer, while empty text gives a path holding just
    // the end node.
    auto path = DevicePathOfText(text);
    return path ? static_cast<EFI_DEVICE_PATH_PROTOCOL *>(PoolCopy(current_->bs_, path->data(), path->size())) : nullptr;
  };
}

DevicePathFromText::~DevicePathFromText() {
  // As with the other converter, a later object's registration is left in place.
  if (current_ == this) current_ = nullptr;
}

EFI_STATUS DevicePathFromText::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  if (bs_ == nullptr) bs_ = bs;
  return InstallOne(bs, handle, EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL_GUID, Protocol());
}

}  // namespace host
