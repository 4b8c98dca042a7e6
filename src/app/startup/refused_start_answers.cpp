#include "app/startup/refused_start_answers.h"

#include "common/thread_name.h"

namespace rararodar {

RefusedStartAnswers::RefusedStartAnswers(ResidentCommandReceiver receiver)
    : thread_([receiver = std::move(receiver)]() mutable {
        set_current_thread_name("rararodar-refused-start");
        while (auto command = receiver.receive()) ack_resident_command(*command, kShowAnswerStartWaiting);
      }) {}

RefusedStartAnswers::~RefusedStartAnswers() {
  if (thread_.joinable()) thread_.detach();
}

}  // namespace rararodar
