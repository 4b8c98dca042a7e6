#include "resident/notice_route.h"

namespace rararodar {

void tell_notice(const std::string& notice, NoticeRoute route) {
  if (route.balloon()) return;
  route.notifications.notify("Rararodar", notice, [unheard = std::move(route.unheard), notice](bool delivered) {
    if (!delivered && unheard) unheard(notice);
  });
}

}  // namespace rararodar
