#include "net/update_feed.h"

#include "common/try.h"

#include "common/hex.h"
#include "common/text_trim.h"
#include "common/utf.h"

#include <pugixml.hpp>

#include <optional>

namespace rararodar {
namespace {

constexpr size_t kMaxFeedBytes = 65536;
constexpr size_t kMaxFeedNodes = 128;

struct QualifiedName {
  std::string_view prefix;  // empty when the name has none
  std::string_view local;
};

QualifiedName split_name(std::string_view name) {
  size_t colon = name.find(':');
  if (colon == std::string_view::npos) return {{}, name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

// pugixml knows nothing of namespaces: the namespace of a prefix (or of the default, for an empty prefix)
// is the nearest declaration in scope. nullopt for an undeclared prefix; "" for no namespace.
std::optional<std::string> namespace_of(pugi::xml_node element, std::string_view prefix) {
  std::string attribute = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
  for (pugi::xml_node node = element; node && node.type() == pugi::node_element; node = node.parent()) {
    if (pugi::xml_attribute declared = node.attribute(attribute.c_str())) return std::string(declared.value());
  }
  if (prefix.empty()) return std::string();
  if (prefix == "xml") return std::string("http://www.w3.org/XML/1998/namespace");
  return std::nullopt;
}

bool has_no_namespace(pugi::xml_node element) {
  QualifiedName name = split_name(element.name());
  auto ns = namespace_of(element, name.prefix);
  return ns && ns->empty();
}

// Every element and attribute prefix must be declared, and the tree must stay small; no DOCTYPE at all.
bool tree_is_acceptable(pugi::xml_node root) {
  size_t nodes = 0;
  bool acceptable = true;
  auto visit = [&](auto& self, pugi::xml_node node) -> void {
    for (pugi::xml_node child = node.first_child(); child && acceptable; child = child.next_sibling()) {
      if (++nodes > kMaxFeedNodes || child.type() == pugi::node_doctype) {
        acceptable = false;
        return;
      }
      if (child.type() == pugi::node_element) {
        if (!namespace_of(child, split_name(child.name()).prefix)) acceptable = false;
        for (pugi::xml_attribute attribute : child.attributes()) {
          QualifiedName name = split_name(attribute.name());
          if (!name.prefix.empty() && name.prefix != "xmlns" && !namespace_of(child, name.prefix)) acceptable = false;
        }
        self(self, child);
      }
    }
  };
  visit(visit, root);
  return acceptable;
}

// The one direct child of that local name, without namespace and without child elements; its text nodes joined.
std::optional<std::pair<pugi::xml_node, std::string>> single_child_text(pugi::xml_node item, std::string_view local) {
  pugi::xml_node found;
  for (pugi::xml_node child : item.children()) {
    if (child.type() != pugi::node_element || split_name(child.name()).local != local) continue;
    if (found) return std::nullopt;
    found = child;
  }
  if (!found || !has_no_namespace(found)) return std::nullopt;
  std::string text;
  for (pugi::xml_node part : found.children()) {
    if (part.type() == pugi::node_element) return std::nullopt;
    if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) text += part.value();
  }
  return std::pair{found, std::string(trim_unicode_whitespace(text))};
}

}  // namespace

std::expected<UpdateFeedEntry, UpdateErrorKind> parse_update_feed(std::string_view feed,
                                                                  std::string_view release_prefix) {
  auto rejected = std::unexpected(UpdateErrorKind::FeedRejected);
  if (feed.empty() || feed.size() > kMaxFeedBytes || !is_valid_utf8(feed)) return rejected;

  pugi::xml_document document;
  unsigned options = pugi::parse_default | pugi::parse_doctype | pugi::parse_comments | pugi::parse_pi;
  pugi::xml_parse_result parsed = document.load_buffer(feed.data(), feed.size(), options, pugi::encoding_utf8);
  if (!parsed || !tree_is_acceptable(document)) return rejected;

  pugi::xml_node item = document.document_element();
  if (!item || split_name(item.name()).local != "item" || !has_no_namespace(item)) return rejected;

  auto version_text = single_child_text(item, "version");
  auto url = single_child_text(item, "url");
  auto checksum = single_child_text(item, "checksum");
  if (!version_text || !url || !checksum) return rejected;

  ReleaseVersion version = RARARODAR_TRY(parse_semver(version_text->second));

  std::string expected_url =
      std::string(release_prefix) + "v" + version.text + "/" + std::string(kInstallerPackageName);
  if (url->second != expected_url) return rejected;

  pugi::xml_attribute algorithm;
  for (pugi::xml_attribute attribute : checksum->first.attributes()) {
    QualifiedName name = split_name(attribute.name());
    if (name.local == "algorithm" && name.prefix != "xmlns") {
      algorithm = attribute;
      break;
    }
  }
  if (!algorithm || std::string_view(algorithm.value()) != "SHA256") return rejected;
  const std::string& digest_text = checksum->second;
  if (digest_text.size() != 64) return rejected;
  auto digest_bytes = hex_decode(digest_text);
  if (!digest_bytes || digest_bytes->size() != 32) return rejected;

  UpdateFeedEntry entry{std::move(version), url->second, {}};
  std::copy(digest_bytes->begin(), digest_bytes->end(), entry.digest.begin());
  return entry;
}

}  // namespace rararodar
