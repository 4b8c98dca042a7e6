#pragma once

// The host API reference that the macro editor opens: a fixed page of headings, paragraphs, bullets,
// API signatures and code examples, grouped in cards and code boxes. Accessible ids number the text
// blocks in reading order and skip one number after each card.

#include <string>
#include <vector>

namespace rararodar {

enum class ReferenceTextKind { Title, Lead, Heading, CardHeading, Bullet, Signature, Description, Code };
enum class ReferenceBoxKind { None, FirstSteps, Api, Code };

struct ReferenceBlock {
  ReferenceBoxKind box = ReferenceBoxKind::None;  // None: a text block
  ReferenceTextKind kind = ReferenceTextKind::Description;
  std::string id;  // "host-reference-text-N" or "host-reference-code-N"; empty for a box
  std::string text;
  std::vector<ReferenceBlock> children;
};

// The blocks of the page's column, in reading order.
const std::vector<ReferenceBlock>& host_api_reference_blocks();

// The documented host entries ("clip.readText", "env.desktop", ...), one per API card, in page order.
std::vector<std::string> host_api_reference_entries();

}  // namespace rararodar
