#pragma once
// Host event records seen through the property interface (ids 12001-12042).
//
//   12001 event id, 12002 user value, 12003 user pointer (get)
//   12004 window, 12005 drawing, 12006 block, 12007 entity, 12008/12009 handles (get)
//   12010 integer value (get)
//   12021-12026 six integers, 12031-12036 six doubles (get and put)
//   12041, 12042 the two texts (get)

namespace gx {

int GetEventProp(void* record, int id, int type);
int PutEventProp(void* record, int id, int type);

}  // namespace gx
