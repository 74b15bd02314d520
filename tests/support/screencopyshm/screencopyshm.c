/*
 * LD_PRELOAD library for xdg-desktop-portal-wlr 0.7.0 on a compositor that renders with
 * pixman. That portal starts a cast only once a screencopy frame has announced a DMA-BUF
 * format too, and pixman never announces one, so every Start fails. Each screencopy frame's
 * listener is wrapped: before buffer_done, a frame that announced no DMA-BUF format gets a
 * linux_dmabuf event naming its shared-memory format. The portal then offers shared-memory
 * buffers only: with no zwp_linux_dmabuf_v1 it knows no modifiers, so it never builds a
 * DMA-BUF buffer.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client-core.h>

/* The events of zwlr_screencopy_frame_v1 (wlr-screencopy-unstable-v1, version 3), in order. */
struct frame_listener {
    void (*buffer)(void *data, struct wl_proxy *frame, uint32_t format, uint32_t width,
                   uint32_t height, uint32_t stride);
    void (*flags)(void *data, struct wl_proxy *frame, uint32_t flags);
    void (*ready)(void *data, struct wl_proxy *frame, uint32_t sec_hi, uint32_t sec_lo,
                  uint32_t nsec);
    void (*failed)(void *data, struct wl_proxy *frame);
    void (*damage)(void *data, struct wl_proxy *frame, uint32_t x, uint32_t y, uint32_t width,
                   uint32_t height);
    void (*linux_dmabuf)(void *data, struct wl_proxy *frame, uint32_t format, uint32_t width,
                         uint32_t height);
    void (*buffer_done)(void *data, struct wl_proxy *frame);
};

/* A wrapped listener starts with its events, so the proxy's listener leads back to it. */
struct wrapped_listener {
    struct frame_listener events;
    const struct frame_listener *original;
};

/* What a frame announced so far; frames of one connection are few at a time. */
struct frame_state {
    struct wl_proxy *frame;
    uint32_t shm_format, width, height;
    int has_shm, has_dmabuf;
};

enum { max_listeners = 8, max_frames = 64 };
static struct wrapped_listener *listeners[max_listeners];
static struct frame_state frames[max_frames];
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

static const struct frame_listener *original_of(struct wl_proxy *frame)
{
    return ((const struct wrapped_listener *)wl_proxy_get_listener(frame))->original;
}

/* The frame's state, made when asked to and missing; callers hold the lock. */
static struct frame_state *state_of(struct wl_proxy *frame, int make)
{
    struct frame_state *free_slot = NULL;
    for (int i = 0; i < max_frames; ++i) {
        if (frames[i].frame == frame)
            return &frames[i];
        if (!frames[i].frame && !free_slot)
            free_slot = &frames[i];
    }
    if (!make)
        return NULL;
    if (!free_slot) /* frames destroyed before their buffer_done: start over */
        free_slot = &frames[(uintptr_t)frame / 64 % max_frames];
    memset(free_slot, 0, sizeof *free_slot);
    free_slot->frame = frame;
    return free_slot;
}

/* wl_shm names its two 32-bit formats 0 and 1; every other one is its DRM fourcc. */
static uint32_t drm_fourcc(uint32_t shm_format)
{
    if (shm_format == 0)
        return 0x34325241; /* AR24 */
    if (shm_format == 1)
        return 0x34325258; /* XR24 */
    return shm_format;
}

static void on_buffer(void *data, struct wl_proxy *frame, uint32_t format, uint32_t width,
                      uint32_t height, uint32_t stride)
{
    pthread_mutex_lock(&lock);
    struct frame_state *state = state_of(frame, 1);
    state->shm_format = format;
    state->width = width;
    state->height = height;
    state->has_shm = 1;
    pthread_mutex_unlock(&lock);
    const struct frame_listener *original = original_of(frame);
    if (original->buffer)
        original->buffer(data, frame, format, width, height, stride);
}

static void on_flags(void *data, struct wl_proxy *frame, uint32_t flags)
{
    const struct frame_listener *original = original_of(frame);
    if (original->flags)
        original->flags(data, frame, flags);
}

static void forget(struct wl_proxy *frame)
{
    pthread_mutex_lock(&lock);
    struct frame_state *state = state_of(frame, 0);
    if (state)
        state->frame = NULL;
    pthread_mutex_unlock(&lock);
}

static void on_ready(void *data, struct wl_proxy *frame, uint32_t sec_hi, uint32_t sec_lo,
                     uint32_t nsec)
{
    const struct frame_listener *original = original_of(frame);
    forget(frame); /* the handler may destroy the frame */
    if (original->ready)
        original->ready(data, frame, sec_hi, sec_lo, nsec);
}

static void on_failed(void *data, struct wl_proxy *frame)
{
    const struct frame_listener *original = original_of(frame);
    forget(frame);
    if (original->failed)
        original->failed(data, frame);
}

static void on_damage(void *data, struct wl_proxy *frame, uint32_t x, uint32_t y,
                      uint32_t width, uint32_t height)
{
    const struct frame_listener *original = original_of(frame);
    if (original->damage)
        original->damage(data, frame, x, y, width, height);
}

static void on_linux_dmabuf(void *data, struct wl_proxy *frame, uint32_t format,
                            uint32_t width, uint32_t height)
{
    pthread_mutex_lock(&lock);
    state_of(frame, 1)->has_dmabuf = 1;
    pthread_mutex_unlock(&lock);
    const struct frame_listener *original = original_of(frame);
    if (original->linux_dmabuf)
        original->linux_dmabuf(data, frame, format, width, height);
}

static void on_buffer_done(void *data, struct wl_proxy *frame)
{
    struct frame_state announced = {0};
    pthread_mutex_lock(&lock);
    struct frame_state *state = state_of(frame, 0);
    if (state) {
        announced = *state;
        state->frame = NULL; /* one buffer_done a frame */
    }
    pthread_mutex_unlock(&lock);
    const struct frame_listener *original = original_of(frame);
    if (announced.has_shm && !announced.has_dmabuf && original->linux_dmabuf)
        original->linux_dmabuf(data, frame, drm_fourcc(announced.shm_format), announced.width,
                               announced.height);
    if (original->buffer_done)
        original->buffer_done(data, frame);
}

static struct wrapped_listener *wrap(const struct frame_listener *original)
{
    struct wrapped_listener *wrapped = NULL;
    pthread_mutex_lock(&lock);
    for (int i = 0; i < max_listeners && !wrapped; ++i) {
        if (listeners[i] && listeners[i]->original == original) {
            wrapped = listeners[i];
        } else if (!listeners[i]) {
            wrapped = calloc(1, sizeof *wrapped);
            if (wrapped) {
                wrapped->original = original;
                wrapped->events = (struct frame_listener){
                    on_buffer, on_flags, on_ready, on_failed, on_damage, on_linux_dmabuf,
                    on_buffer_done};
                listeners[i] = wrapped;
            }
            break;
        }
    }
    pthread_mutex_unlock(&lock);
    return wrapped;
}

int wl_proxy_add_listener(struct wl_proxy *proxy, void (**implementation)(void), void *data)
{
    static int (*next)(struct wl_proxy *, void (**)(void), void *);
    if (!next)
        next = (int (*)(struct wl_proxy *, void (**)(void), void *))dlsym(RTLD_NEXT, "wl_proxy_add_listener");
    if (!next)
        return -1;
    const char *class_name = wl_proxy_get_class(proxy);
    if (implementation && class_name && strcmp(class_name, "zwlr_screencopy_frame_v1") == 0) {
        struct wrapped_listener *wrapped = wrap((const struct frame_listener *)implementation);
        if (wrapped)
            return next(proxy, (void (**)(void))&wrapped->events, data);
    }
    return next(proxy, implementation, data);
}
