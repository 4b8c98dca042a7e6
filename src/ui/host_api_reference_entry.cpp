#include "ui/host_api_reference_entry.h"

#include <QVariantMap>

#include "ui/host_api_reference.h"

namespace rararodar {

namespace {

QString box_name(ReferenceBoxKind box) {
  switch (box) {
    case ReferenceBoxKind::FirstSteps: return QStringLiteral("first_steps");
    case ReferenceBoxKind::Api: return QStringLiteral("api");
    case ReferenceBoxKind::Code: return QStringLiteral("code");
    case ReferenceBoxKind::None: break;
  }
  return {};
}

QString kind_name(ReferenceTextKind kind) {
  switch (kind) {
    case ReferenceTextKind::Title: return QStringLiteral("title");
    case ReferenceTextKind::Lead: return QStringLiteral("lead");
    case ReferenceTextKind::Heading: return QStringLiteral("heading");
    case ReferenceTextKind::CardHeading: return QStringLiteral("card_heading");
    case ReferenceTextKind::Bullet: return QStringLiteral("bullet");
    case ReferenceTextKind::Signature: return QStringLiteral("signature");
    case ReferenceTextKind::Description: return QStringLiteral("description");
    case ReferenceTextKind::Code: return QStringLiteral("code");
  }
  return {};
}

QVariantList to_variants(const std::vector<ReferenceBlock>& blocks) {
  QVariantList list;
  for (const ReferenceBlock& block : blocks) {
    QVariantMap map;
    map.insert(QStringLiteral("box"), box_name(block.box));
    map.insert(QStringLiteral("kind"), kind_name(block.kind));
    map.insert(QStringLiteral("id"), QString::fromStdString(block.id));
    map.insert(QStringLiteral("text"), QString::fromStdString(block.text));
    map.insert(QStringLiteral("children"), to_variants(block.children));
    list.append(map);
  }
  return list;
}

}  // namespace

QVariantList HostApiReferenceEntry::blocks() const { return to_variants(host_api_reference_blocks()); }

}  // namespace rararodar
