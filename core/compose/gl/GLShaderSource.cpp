/*
 * Holds the GLSL text of the compositor's shader stages, to be compiled and linked by the caller.
 * kVertex places a quad and hands vTexCoord to the layer, shadow, ring and image fragments.
 * kFullscreenVertex has no outputs and suits kYuvPackFragment, which finds its texels from
 * gl_FragCoord alone. kLayerFragment is a template: whoever builds it must put a #version line and
 * the LAYER_BLUR, LAYER_TAPS_INSIDE, LAYER_OPAQUE and BLUR_TAPS definitions in front, while the
 * other sources compile as they stand.
 */
#include "compose/gl/GLShaderSource.h"

namespace GLShaderSource {

// One text for both stages, because a uniform block shared by the stages of a program must be
// declared identically in each. The bytes uploaded must follow std140: opacity sits at 64,
// padding0 is aligned up to 80, zoomCenter starts at 96, sourceRegion at 144, and the block ends
// at 176. Adding or reordering a member moves the offsets after it, so the data that fills the
// block has to change with it.
#define KORVANTA_GLSL_UNIFORMS                                                                     \
    "layout(std140) uniform TransformUniforms {\n"                                                 \
    "    mat4 transform;\n"                                                                        \
    "    float opacity;\n"                                                                         \
    "    vec3 padding0;\n"                                                                         \
    "    vec2 zoomCenter;\n"                                                                       \
    "    float zoomFactor;\n"                                                                      \
    "    float blurAmount;\n"                                                                      \
    "    vec2 texelSize;\n"                                                                        \
    "    vec2 motionBlurDir;\n"                                                                    \
    "    float motionBlurAmount;\n"                                                                \
    "    float cornerRadius;\n"                                                                    \
    "    float mirrorHorizontal;\n"                                                                \
    "    float cornerRectRatio;\n"                                                                 \
    "    vec4 sourceRegion;\n"                                                                     \
    "    float shadowBlurU;\n"                                                                     \
    "    float shadowBlurV;\n"                                                                     \
    "    vec2 padding1;\n"                                                                         \
    "} U;\n"

// y is turned over so that row 0 of the framebuffer is the top of the canvas and reads back
// top-down.
const char* const kVertex =
    "#version 330 core\n"
    KORVANTA_GLSL_UNIFORMS
    "layout(location = 0) in vec3 position;\n"
    "layout(location = 1) in vec2 texCoord;\n"
    "out vec2 vTexCoord;\n"
    "void main() {\n"
    "    vec4 p = U.transform * vec4(position, 1.0);\n"
    "    gl_Position = vec4(p.x, -p.y, p.z, p.w);\n"
    "    vTexCoord = texCoord;\n"
    "}\n";

// The sampling point starts from the mirrored coordinate, goes through sourceRegion, then zooms
// about the centre: with no region, centre 0.5 and factor 2, 0.0 samples 0.25. A zoomed point
// outside the texture gives transparent black. Blur divides by the weights of the kept taps, so
// dropped ones don't darken edges; LAYER_TAPS_INSIDE is valid only if no tap can leave the
// texture. The corner mask uses the unmirrored coordinate in units of the layer's height, so
// radius 1 rounds by half the shorter side: r is 0.5 at ratio 2 and 0.25 at ratio 0.5.
// LAYER_OPAQUE skips both mask and opacity.
const char* const kLayerFragment =
    KORVANTA_GLSL_UNIFORMS
    "uniform sampler2D tex0;\n"
    "in vec2 vTexCoord;\n"
    "out vec4 fragColor;\n"
    "float step3(float e0, float e1, float x) {\n"
    "    float v = clamp((x - e0) / (e1 - e0), 0.0, 1.0);\n"
    "    return v * v * (3.0 - 2.0 * v);\n"
    "}\n"
    "float cornerMask(vec2 t) {\n"
    "    if (U.cornerRadius <= 0.001) return 1.0;\n"
    "    float w = U.cornerRectRatio;\n"
    "    vec2 p = vec2(t.x * w, t.y);\n"
    "    float r = w > 1.0 ? U.cornerRadius * 0.5 : U.cornerRadius * w * 0.5;\n"
    "    float e = 1.5 * max(U.texelSize.x, U.texelSize.y);\n"
    "    vec2 c;\n"
    "    if (p.x < r && p.y < r) c = vec2(r, r);\n"
    "    else if (p.x > w - r && p.y < r) c = vec2(w - r, r);\n"
    "    else if (p.x < r && p.y > 1.0 - r) c = vec2(r, 1.0 - r);\n"
    "    else if (p.x > w - r && p.y > 1.0 - r) c = vec2(w - r, 1.0 - r);\n"
    "    else return 1.0;\n"
    "    return 1.0 - step3(-e, e, distance(p, c) - r);\n"
    "}\n"
    "bool inside01(vec2 s) { return s.x >= 0.0 && s.x <= 1.0 && s.y >= 0.0 && s.y <= 1.0; }\n"
    "vec4 sampleRaw(vec2 s) { return texture(tex0, s); }\n"
    "void main() {\n"
    "    vec2 q = vTexCoord;\n"
    "    vec2 t = q;\n"
    "    if (U.mirrorHorizontal > 0.5) t.x = 1.0 - t.x;\n"
    "    bool regionSet = U.sourceRegion.z > 0.0001 && U.sourceRegion.w > 0.0001;\n"
    "    vec2 base = t;\n"
    "    vec2 c = U.zoomCenter;\n"
    "    vec2 m = vec2(0.5);\n"
    "    if (regionSet) {\n"
    "        base = U.sourceRegion.xy + t * U.sourceRegion.zw;\n"
    "        c = U.sourceRegion.xy + c * U.sourceRegion.zw;\n"
    "        m = U.sourceRegion.xy + 0.5 * U.sourceRegion.zw;\n"
    "    }\n"
    "    vec2 s = base;\n"
    "    if (abs(U.zoomFactor - 1.0) >= 0.0001) {\n"
    "        s = c + (base - m) / U.zoomFactor;\n"
    "        if (!inside01(s)) { fragColor = vec4(0.0); return; }\n"
    "    }\n"
    "    vec4 raw = vec4(0.0);\n"
    // One program per blur kind: a software rasteriser runs both sides of a branch.
    // BLUR_TAPS, set by the program's builder, lists TAP(tau, weight) for every tap with the
    // CPU twin's weights: straight-line code with constants, no loop and no exp per tap.
    "#if LAYER_BLUR\n"
    "    vec4 sum = vec4(0.0); float weights = 0.0; vec2 p;\n"
    "#if LAYER_TAPS_INSIDE\n"
    "#define KEEP(p) true\n"
    "#else\n"
    "#define KEEP(p) inside01(p)\n"
    "#endif\n"
    "#if LAYER_BLUR == 1\n"
    "#define TAP(tau, w) p = s + U.motionBlurDir * (U.motionBlurAmount * 0.15 * tau); if (KEEP(p)) { sum += sampleRaw(p) * w; weights += w; }\n"
    "#else\n"
    "    vec2 d = s - c;\n"
    "    float len = length(d);\n"
    "    vec2 n = len > 1e-6 ? d / len : vec2(0.0);\n"
    "#define TAP(tau, w) p = s - n * (U.blurAmount * 0.1 * tau * len); if (KEEP(p)) { sum += sampleRaw(p) * w; weights += w; }\n"
    "#endif\n"
    "    BLUR_TAPS\n"
    "    if (weights > 0.0) raw = sum / weights;\n"
    "#else\n"
    "    raw = sampleRaw(s);\n"
    "#endif\n"
    "#if !LAYER_OPAQUE\n"
    "    raw.a *= U.opacity * cornerMask(q);\n"
    "#endif\n"
    "    fragColor = raw;\n"
    "}\n";

// The quad is larger than the shadowed rectangle by shadowBlurU and shadowBlurV on each side: with
// shadowBlurV 0.1, y from 0.1 to 0.9 maps to lv 0 to 1. Here zoomFactor carries the rectangle's
// width-to-height ratio, not a zoom. sdf is the signed distance to the rounded rectangle in units
// of its height, rescaled so that t is 0 at the edge and 1 one blur width out. Alpha falls as the
// square, so halfway out a quarter of the opacity is left. The max calls keep the divisors above
// zero.
const char* const kShadowFragment =
    "#version 330 core\n"
    KORVANTA_GLSL_UNIFORMS
    "in vec2 vTexCoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    float su = max(1.0 - 2.0 * U.shadowBlurU, 0.0001);\n"
    "    float sv = max(1.0 - 2.0 * U.shadowBlurV, 0.0001);\n"
    "    float lu = (vTexCoord.x - U.shadowBlurU) / su;\n"
    "    float lv = (vTexCoord.y - U.shadowBlurV) / sv;\n"
    "    float aspect = U.zoomFactor;\n"
    "    vec2 q = vec2(lu * aspect, lv);\n"
    "    float r = aspect > 1.0 ? U.cornerRadius * 0.5 : U.cornerRadius * aspect * 0.5;\n"
    "    vec2 d = abs(q - vec2(aspect * 0.5, 0.5)) - vec2(aspect * 0.5 - r, 0.5 - r);\n"
    "    float sdf = min(max(d.x, d.y), 0.0) + length(max(d, vec2(0.0))) - r;\n"
    "    float t = clamp(sdf * (1.0 - 2.0 * U.shadowBlurV) / max(U.shadowBlurV, 0.001), 0.0, 1.0);\n"
    "    fragColor = vec4(0.0, 0.0, 0.0, U.opacity * (1.0 - t) * (1.0 - t));\n"
    "}\n";

// d is 0 at the centre of the quad and 1 at the middle of its sides. step3 is called with e0 above
// e1 to get a falling ramp, which the built-in smoothstep leaves undefined. At d 0.8 the ring term
// is 1 and the inner disc 0; at d 0.5 the ring is 0 and the disc gives 0.9. A press adds up to
// 0.3, so the sum can pass 1 and relies on the clamp of a normalised target. Only color.rgb and
// isPressed are read, but the other members hold their std140 offsets.
const char* const kRingFragment =
    "#version 330 core\n"
    "layout(std140) uniform CursorUniforms {\n"
    "    vec2 position;\n"
    "    float scale;\n"
    "    float isPressed;\n"
    "    vec4 color;\n"
    "} C;\n"
    "in vec2 vTexCoord;\n"
    "out vec4 fragColor;\n"
    "float step3(float e0, float e1, float x) {\n"
    "    float v = clamp((x - e0) / (e1 - e0), 0.0, 1.0);\n"
    "    return v * v * (3.0 - 2.0 * v);\n"
    "}\n"
    "void main() {\n"
    "    float d = 2.0 * distance(vTexCoord, vec2(0.5));\n"
    "    float ring = step3(0.9, 0.85, d) * step3(0.7, 0.75, d);\n"
    "    float inner = step3(0.7, 0.6, d);\n"
    "    float ripple = C.isPressed > 0.5 ? 0.3 * step3(1.0, 0.8, d) : 0.0;\n"
    "    fragColor = vec4(C.color.rgb, ring + 0.9 * inner + ripple);\n"
    "}\n";

// The picture fills the quad as it is: of the shared block this stage reads only opacity, so
// mirroring, zoom, source region and rounded corners have no effect on it. Opacity scales alpha
// and leaves the colour untouched.
const char* const kImageFragment =
    "#version 330 core\n"
    KORVANTA_GLSL_UNIFORMS
    "uniform sampler2D tex0;\n"
    "in vec2 vTexCoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec4 c = texture(tex0, vTexCoord);\n"
    "    fragColor = vec4(c.rgb, c.a * U.opacity);\n"
    "}\n";

// Vertices 0, 1 and 2 become (-1,-1), (3,-1) and (-1,3), one triangle that covers the whole
// viewport without a diagonal seam. It takes no attributes, so a draw of three vertices is enough,
// though a core profile still needs a vertex array bound. y isn't turned over here, since the pack
// stage maps rows by gl_FragCoord: fragment (2,1) reads columns 8 to 11 of rows 2 and 3. The
// viewport must therefore be a quarter of the picture's width and half its height.
const char* const kFullscreenVertex =
    "#version 330 core\n"
    "void main() {\n"
    "    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
    "    gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";

// Limited-range BT.709 4:2:0 from the composed picture in one pass. A fragment covers four
// columns of two rows (texel (x, y) is row y from the top): both rows' four lumas as RGBA and
// the two chroma pairs under them, so the targets read back straight into the planes.
const char* const kYuvPackFragment =
    "#version 330 core\n"
    "uniform sampler2D source;\n"
    "layout(location = 0) out vec4 lumaTop;\n"
    "layout(location = 1) out vec4 lumaBottom;\n"
    "layout(location = 2) out vec2 cb;\n"
    "layout(location = 3) out vec2 cr;\n"
    "const vec3 kLuma = vec3(0.2126, 0.7152, 0.0722);\n"
    "vec4 lumaCodes(vec3 a, vec3 b, vec3 c, vec3 d) {\n"
    "    return (16.0 + 219.0 * vec4(dot(a, kLuma), dot(b, kLuma), dot(c, kLuma), dot(d, kLuma))) / 255.0;\n"
    "}\n"
    "vec2 chromaCodes(vec3 c) {\n"
    "    float y = dot(c, kLuma);\n"
    "    return (128.0 + 224.0 * vec2(c.b - y, c.r - y) / vec2(2.0 * (1.0 - 0.0722), 2.0 * (1.0 - 0.2126))) / 255.0;\n"
    "}\n"
    "void main() {\n"
    "    ivec2 p = ivec2(gl_FragCoord.xy) * ivec2(4, 2);\n"
    "    vec3 t0 = texelFetch(source, p, 0).rgb;\n"
    "    vec3 t1 = texelFetch(source, p + ivec2(1, 0), 0).rgb;\n"
    "    vec3 t2 = texelFetch(source, p + ivec2(2, 0), 0).rgb;\n"
    "    vec3 t3 = texelFetch(source, p + ivec2(3, 0), 0).rgb;\n"
    "    vec3 b0 = texelFetch(source, p + ivec2(0, 1), 0).rgb;\n"
    "    vec3 b1 = texelFetch(source, p + ivec2(1, 1), 0).rgb;\n"
    "    vec3 b2 = texelFetch(source, p + ivec2(2, 1), 0).rgb;\n"
    "    vec3 b3 = texelFetch(source, p + ivec2(3, 1), 0).rgb;\n"
    "    lumaTop = lumaCodes(t0, t1, t2, t3);\n"
    "    lumaBottom = lumaCodes(b0, b1, b2, b3);\n"
    "    vec2 left = chromaCodes((t0 + t1 + b0 + b1) * 0.25);\n"
    "    vec2 right = chromaCodes((t2 + t3 + b2 + b3) * 0.25);\n"
    "    cb = vec2(left.x, right.x);\n"
    "    cr = vec2(left.y, right.y);\n"
    "}\n";

#undef KORVANTA_GLSL_UNIFORMS

} // namespace GLShaderSource
