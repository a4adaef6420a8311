#pragma once
// The command properties 2001-2050 read and set on a command handle.

namespace gx {

int GetCommandProp(void* handle, int id, int type);
int PutCommandProp(void* handle, int id, int type);

}  // namespace gx

class GxViewCommand;
/// The command a handle names when it is a live command, else null.
GxViewCommand* CheckCommandHandle(void* handle);
