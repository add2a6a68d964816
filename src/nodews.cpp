#include "nodews.h"

#include "utils/checksum.h"

void wsGetChecksum(NodeWorker& call) {
    call.setStringResult(utils::sha256File(call.getStringParam(0)));
}
