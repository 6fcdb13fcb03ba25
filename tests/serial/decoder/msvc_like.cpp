// A stand-in for a Qt built with MSVC: QObject::thread() under MSVC's name
// (msvc_like.def).
extern "C" void *msvcThread(void *self)
{
    return self;
}
