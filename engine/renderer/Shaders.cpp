/*
 * Holds the GLSL text of the 2D, label and 3D programs as global string pointers, to be compiled
 * in vertex and fragment pairs. A pair links only if the vertex text declares each varying the
 * fragment reads under the same name and type: v_fragmentColor and v_texCoord for most 2D and
 * label sources, TextureCoordOut for the 3D ones. The CC_ matrices and CC_Texture0 are used but
 * declared nowhere here, so the text put in front of a source must declare them. The skinned and
 * lit sources are joined from GX_ macros by literal concatenation, which keeps declarations common
 * to several sources in one place.
 */
#include "renderer/Shaders.h"

namespace gx {

// ---------------------------------------------------------------------------
// 2D
// ---------------------------------------------------------------------------

const char* ccPositionTextureColor_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Multiplies texel and vertex colour in all four channels, so a vertex alpha of 0.5 on a texel (1,
// 1, 1, 1) under a white tint gives (1, 1, 1, 0.5). The rgb is not scaled by the vertex alpha
// here, so with premultiplied textures the vertex colour must come premultiplied too.
const char* ccPositionTextureColor_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);
}
)";

// Applies CC_PMatrix alone, so positions must arrive with the node's transform already in them,
// like the quads the renderer moves into world space. That is what lets quads of many nodes share
// one draw call. With CC_MVPMatrix here, a node transform set for the draw would be applied a
// second time.
const char* ccPositionTextureColor_noMVP_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = CC_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Only the matrix differs between the two vertex sources and both write the same varyings, so the
// fragment text is shared. An edit to it changes both programs.
const char* ccPositionTextureColor_noMVP_frag = ccPositionTextureColor_frag;

// The test reads the texel's alpha before the vertex colour is multiplied in, so fading a node
// does not change which of its pixels survive. The comparison includes the limit: at
// CC_alpha_value 0.5 a texel alpha of 0.5 is dropped and 0.51 is kept, and at 0 only fully
// transparent texels go. A discarded fragment writes no depth or stencil either, which blending to
// zero would not achieve.
const char* ccPositionTextureColorAlphaTest_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float CC_alpha_value;

void main()
{
    vec4 texColor = texture2D(CC_Texture0, v_texCoord);
    if (texColor.a <= CC_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// The untextured variant: it needs no texture coordinates, and its only varying is the colour,
// interpolated between the vertices.
const char* ccPositionColor_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Reads no texture, so whatever is bound to the texture unit does not matter. It suits any vertex
// source that writes v_fragmentColor, wherever that colour came from.
const char* ccPositionColor_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// For points, which have no use for a texture coordinate: its x carries each point's size in
// pixels and its y is ignored, so (8, 0) draws a point 8 pixels wide. Sizes can thus differ within
// one draw call. The value does not pass through the matrix, so scaling the node moves the points
// apart without enlarging them.
const char* ccPositionColorTextureAsPointsize_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    v_fragmentColor = a_color;
}
)";

// Passes no colour on, so a fragment source that reads v_fragmentColor cannot be linked with it.
const char* ccPositionTexture_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// Writes the texel unchanged; a node's colour or opacity held in the vertices has no effect with
// this program.
const char* ccPositionTexture_frag = R"(
precision lowp float;

varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord);
}
)";

// The tint is applied entirely in the fragment stage, so the plain textured vertex text serves
// unchanged.
const char* ccPositionTexture_uColor_vert = ccPositionTexture_vert;

// The tint is a uniform and so constant over a draw call: geometry that needs another u_color
// needs a draw of its own, whereas vertex colours can vary inside one batch.
const char* ccPositionTexture_uColor_frag = R"(
precision lowp float;

uniform vec4 u_color;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * u_color;
}
)";

// The vertex stage does not depend on the texture's format, so the text is shared with the
// full-colour program.
const char* ccPositionTextureA8Color_vert = ccPositionTextureColor_vert;

// Takes only alpha from the texture, because an alpha-only texture samples as (0, 0, 0, a) and a
// plain product would turn everything black. The rgb is left unscaled by coverage: colour (1, 0,
// 0, 0.5) on a texel alpha of 0.5 gives (1, 0, 0, 0.25), which suits source-alpha blending and not
// premultiplied blending.
const char* ccPositionTextureA8Color_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(CC_Texture0, v_texCoord).a);
}
)";

// Copies the uniform colour into the varying that per-vertex colours use, so the fragment stage
// cannot tell the two apart. u_pointSize matters only when points are drawn, and then it applies
// to every point of the draw.
const char* ccPosition_uColor_vert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// Works because the vertex source above delivers u_color through v_fragmentColor.
const char* ccPosition_uColor_frag = ccPositionColor_frag;

// Premultiplies the colour: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5), so the blend function
// must take the source with factor one. The varyings are v_color and v_texcoord, not the names
// used by the other 2D sources, so this text pairs only with the fragment source that follows it.
const char* ccPositionColorLengthTexture_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;

varying lowp vec4 v_color;
varying mediump vec2 v_texcoord;

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = CC_MVPMatrix * a_position;
}
)";

// Cuts a disc out of the geometry: the texture coordinate is read as an offset from the centre,
// with the rim at length 1. At length 0.8 step(0.0, 0.2) is 1 and the colour stays; at exactly 1
// it still stays; at 1.2 the result is all zero, which leaves the background untouched under
// premultiplied blending. The edge is hard, without smoothing. Both varyings carry their own
// precision, so no default float precision is needed.
const char* ccPositionColorLengthTexture_frag = R"(
varying lowp vec4 v_color;
varying mediump vec2 v_texcoord;

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// ---------------------------------------------------------------------------
// Labels
// ---------------------------------------------------------------------------

const char* ccLabel_vert = ccPositionTextureColor_vert;

// The texture supplies glyph coverage in alpha only. The text colour and the vertex colour are
// multiplied together, so the node's tint and fade act on top of u_textColor: coverage 0.5, text
// alpha 0.8 and vertex alpha 1 give 0.4.
const char* ccLabelNormal_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(CC_Texture0, v_texCoord).a);
}
)";

// The texture's alpha is a distance, not a coverage: 0.5 lies on the glyph's outline and larger
// values are inside. smoothstep turns the band from 0.46 to 0.54 into a soft edge, so 0.46 gives
// 0, 0.5 gives 0.5 and 0.54 gives 1. The band is fixed in distance units, so the same glyph drawn
// larger gets an edge that covers more screen pixels.
const char* ccLabelDistanceFieldNormal_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(CC_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.5 - 0.04, 0.5 + 0.04, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// alpha is the glyph's own edge, with the same band as the plain distance-field source, and picks
// between glow and text colour. mu is the halo: the square root makes it start at a distance of
// 0.25, well outside the outline. At 0.36 alpha is 0 and mu is smoothstep(0.5, 1.0, 0.6) = 0.104,
// a faint pure glow. Taking the larger of the two keeps the letter solid from 0.54 on, where alpha
// is 1 but mu is still below 1.
const char* ccLabelDistanceFieldGlow_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(CC_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float mu = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, mu) * color.a);
}
)";

// Expects two coverages in one texture: the glyph's fill in alpha and the outlined shape in red.
// Fill decides the colour, the larger coverage decides the opacity: fill 0.25 with outline 1 mixes
// a quarter text colour with three quarters u_effectColor at full coverage. Red alone decides
// whether a pixel is drawn, so the outlined shape must cover the fill as well; a texel with red 0
// is discarded whatever its alpha.
const char* ccLabelOutline_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    vec4 texel = texture2D(CC_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (outlineAlpha > 0.0) {
        vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);
        gl_FragColor = v_fragmentColor * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);
    } else {
        discard;
    }
}
)";

// ---------------------------------------------------------------------------
// 3D
// ---------------------------------------------------------------------------

const char* cc3D_PositionTex_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying mediump vec2 TextureCoordOut;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// The palette blend shared by the skinned sources: each joint weighs in three rows of the
// palette; joints after the first count only while their weight is positive.
#define GX_SKINNING_PALETTE                                                                            \
  "const int SKINNING_JOINT_COUNT = 60;\n"                                                             \
  "attribute vec3 a_position;\n"                                                                       \
  "attribute vec4 a_blendWeight;\n"                                                                    \
  "attribute vec4 a_blendIndex;\n"                                                                     \
  "attribute vec2 a_texCoord;\n"                                                                       \
  "uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];\n"                                          \
  "varying mediump vec2 TextureCoordOut;\n"                                                            \
  "vec4 palette1;\n"                                                                                   \
  "vec4 palette2;\n"                                                                                   \
  "vec4 palette3;\n"                                                                                   \
  "void addJoint(float weight, float joint)\n"                                                         \
  "{\n"                                                                                                \
  "    int row = int(joint) * 3;\n"                                                                    \
  "    palette1 += u_matrixPalette[row] * weight;\n"                                                   \
  "    palette2 += u_matrixPalette[row + 1] * weight;\n"                                               \
  "    palette3 += u_matrixPalette[row + 2] * weight;\n"                                               \
  "}\n"                                                                                                \
  "void blendPalette()\n"                                                                              \
  "{\n"                                                                                                \
  "    palette1 = vec4(0.0); palette2 = vec4(0.0); palette3 = vec4(0.0);\n"                            \
  "    addJoint(a_blendWeight[0], a_blendIndex[0]);\n"                                                 \
  "    if (a_blendWeight[1] > 0.0) {\n"                                                                \
  "        addJoint(a_blendWeight[1], a_blendIndex[1]);\n"                                             \
  "        if (a_blendWeight[2] > 0.0) {\n"                                                            \
  "            addJoint(a_blendWeight[2], a_blendIndex[2]);\n"                                         \
  "            if (a_blendWeight[3] > 0.0)\n"                                                          \
  "                addJoint(a_blendWeight[3], a_blendIndex[3]);\n"                                     \
  "        }\n"                                                                                        \
  "    }\n"                                                                                            \
  "}\n"                                                                                                \
  "vec4 skinnedPosition()\n"                                                                           \
  "{\n"                                                                                                \
  "    vec4 position = vec4(a_position, 1.0);\n"                                                       \
  "    return vec4(dot(position, palette1), dot(position, palette2), dot(position, palette3), 1.0);\n" \
  "}\n"

// blendPalette must run first, since skinnedPosition reads the palette rows it sums up. Joint 2
// uses rows 6, 7 and 8, and indices must stay within 0 to 59. The weight tests are nested, so
// positive weights must come first: (0.7, 0, 0.3, 0) never reaches the 0.3. Nothing normalises the
// weights, and the position's w is set to 1, so a sum below 1 pulls the vertex towards the model's
// origin. The texture's v is flipped, 0.25 becoming 0.75, as in the unskinned 3D sources.
const char* cc3D_SkinPositionTex_vert = GX_SKINNING_PALETTE R"(
void main()
{
    blendPalette();
    gl_Position = CC_MVPMatrix * skinnedPosition();
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// Declarations shared by the lit vertex and fragment sources; the light counts come from the
// macros the program cache puts in front.
#define GX_LIGHT_VARYINGS                                                                            \
  "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                  \
  "varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];\n"                               \
  "#endif\n"                                                                                         \
  "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                   \
  "varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];\n"                                 \
  "#endif\n"                                                                                         \
  "#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))\n" \
  "#define GX_HAS_LIGHTS 1\n"                                                                        \
  "varying vec3 v_normal;\n"                                                                         \
  "#endif\n"

// Must follow GX_LIGHT_VARYINGS, which declares the arrays it writes. The vectors run from vertex
// to light in eye space, so the light position uniforms must be in eye space too: a light at (0,
// 0, -5) and a vertex at (0, 0, -8) give (0, 0, 3). They are not normalised, because the fragment
// stage needs their length for the falloff. With no point or spot lights the function remains with
// an empty body, so callers need no condition. Each directive ends in a newline of its own, as the
// GLSL preprocessor works by lines.
#define GX_LIGHT_POSITIONS                                                                        \
  "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                               \
  "uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];\n"                               \
  "#endif\n"                                                                                      \
  "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                \
  "uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];\n"                                 \
  "#endif\n"                                                                                      \
  "void passLightVectors(vec4 eyePosition)\n"                                                     \
  "{\n"                                                                                           \
  "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                               \
  "    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)\n"                                           \
  "        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i] - eyePosition.xyz;\n" \
  "#endif\n"                                                                                      \
  "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                \
  "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)\n"                                            \
  "        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - eyePosition.xyz;\n"   \
  "#endif\n"                                                                                      \
  "}\n"

// The eye-space position is computed once and serves both the light vectors and the projection.
// v_normal is declared only when some light is compiled in, hence the guard around its assignment.
// The normal goes to eye space to match the light vectors; its length is left alone because the
// fragment stage normalises it after interpolation.
const char* cc3D_PositionNormalTex_vert = GX_LIGHT_VARYINGS GX_LIGHT_POSITIONS R"(
varying mediump vec2 TextureCoordOut;
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

void main()
{
    vec4 eyePosition = CC_MVMatrix * a_position;
    passLightVectors(eyePosition);
#ifdef GX_HAS_LIGHTS
    v_normal = CC_NormalMatrix * a_normal;
#endif
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = CC_PMatrix * eyePosition;
}
)";

// The palette macro already declares the position, weight, index and texture coordinate
// attributes, so only the normal is added here. The blended rows serve both position and normal,
// so blendPalette comes before either is used. The normal gets w = 0, which cancels the
// translation in each row's fourth component: a joint that moves the mesh without turning it
// leaves the normals unchanged.
const char* cc3D_SkinPositionNormalTex_vert = GX_SKINNING_PALETTE GX_LIGHT_VARYINGS GX_LIGHT_POSITIONS R"(
attribute vec3 a_normal;

void main()
{
    blendPalette();
    vec4 eyePosition = CC_MVMatrix * skinnedPosition();
    passLightVectors(eyePosition);
#ifdef GX_HAS_LIGHTS
    vec4 normal = vec4(a_normal, 0.0);
    vec3 skinnedNormal = vec3(dot(normal, palette1), dot(normal, palette2), dot(normal, palette3));
    v_normal = CC_NormalMatrix * skinnedNormal;
#endif
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = CC_PMatrix * eyePosition;
}
)";

// Declares no varying, which GLSL allows even when the vertex stage writes some, so it also links
// with the 3D vertex sources that output TextureCoordOut.
const char* cc3D_Color_frag = R"(
precision lowp float;

uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

// The coordinate is marked mediump because the default above it is lowp, whose guaranteed range
// and precision are too small for texture coordinates.
const char* cc3D_ColorTex_frag = R"(
precision lowp float;

varying mediump vec2 TextureCoordOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, TextureCoordOut) * u_color;
}
)";

// Lambert lighting over every compiled-in light; the ambient colour is the starting point.
#define GX_LIGHTING                                                                                       \
  GX_LIGHT_VARYINGS                                                                                       \
  "varying mediump vec2 TextureCoordOut;\n"                                                               \
  "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n"                                                                 \
  "uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];\n"                                      \
  "uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];\n"                                  \
  "#endif\n"                                                                                              \
  "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                       \
  "uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];\n"                                          \
  "uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];\n"                                  \
  "#endif\n"                                                                                              \
  "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                        \
  "uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];\n"                                            \
  "uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];\n"                                        \
  "uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];\n"                                   \
  "uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];\n"                                   \
  "uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];\n"                                    \
  "#endif\n"                                                                                              \
  "uniform vec3 u_AmbientLightSourceColor;\n"                                                             \
  "uniform vec4 u_color;\n"                                                                               \
  "vec3 lambert(vec3 normal, vec3 toLight, vec3 color, float attenuation)\n"                              \
  "{\n"                                                                                                   \
  "    return color * max(dot(normal, toLight), 0.0) * attenuation;\n"                                    \
  "}\n"                                                                                                   \
  "vec4 lighting()\n"                                                                                     \
  "{\n"                                                                                                   \
  "    vec4 combined = vec4(u_AmbientLightSourceColor, 1.0);\n"                                           \
  "#ifdef GX_HAS_LIGHTS\n"                                                                                \
  "    vec3 normal = normalize(v_normal);\n"                                                              \
  "#endif\n"                                                                                              \
  "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n"                                                                 \
  "    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {\n"                                           \
  "        vec3 direction = normalize(u_DirLightSourceDirection[i] * 2.0);\n"                             \
  "        combined.xyz += lambert(normal, -direction, u_DirLightSourceColor[i], 1.0);\n"                 \
  "    }\n"                                                                                               \
  "#endif\n"                                                                                              \
  "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                       \
  "    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {\n"                                                 \
  "        vec3 d = v_vertexToPointLightDirection[i] * u_PointLightSourceRangeInverse[i];\n"              \
  "        float attenuation = clamp(1.0 - dot(d, d), 0.0, 1.0);\n"                                       \
  "        combined.xyz += lambert(normal, normalize(v_vertexToPointLightDirection[i]),\n"                \
  "                                u_PointLightSourceColor[i], attenuation);\n"                           \
  "    }\n"                                                                                               \
  "#endif\n"                                                                                              \
  "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                        \
  "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {\n"                                                  \
  "        vec3 d = v_vertexToSpotLightDirection[i] * u_SpotLightSourceRangeInverse[i];\n"                \
  "        float attenuation = clamp(1.0 - dot(d, d), 0.0, 1.0);\n"                                       \
  "        vec3 toLight = normalize(v_vertexToSpotLightDirection[i]);\n"                                  \
  "        vec3 spotDirection = normalize(u_SpotLightSourceDirection[i] * 2.0);\n"                        \
  "        attenuation *= smoothstep(u_SpotLightSourceOuterAngleCos[i],\n"                                \
  "                                  u_SpotLightSourceInnerAngleCos[i], dot(spotDirection, -toLight));\n" \
  "        combined.xyz += lambert(normal, toLight, u_SpotLightSourceColor[i], attenuation);\n"           \
  "    }\n"                                                                                               \
  "#endif\n"                                                                                              \
  "    return combined;\n"                                                                                \
  "}\n"

// Both stages must be compiled with the same light counts, as the varying arrays have to match in
// size. Light is added to xyz only and w starts at 1, so alpha stays that of u_color. Without any
// light compiled in, the ambient colour is left out too. Point lights fade with the squared
// distance over the range: range 10 gives 0.75 at distance 5 and 0 from 10 on. GX_LIGHTING sets no
// default float precision, so in GLSL ES the text in front must.
const char* cc3D_ColorNormal_frag = GX_LIGHTING R"(
void main()
{
#ifdef GX_HAS_LIGHTS
    gl_FragColor = u_color * lighting();
#else
    gl_FragColor = u_color;
#endif
}
)";

// The texel is scaled by the same light sum, which may exceed 1 with several lights and is then
// clamped on writing to an ordinary framebuffer. A spot light's falloff is further scaled by its
// cone: with an outer cosine of 0.5 and an inner one of 0.7, a fragment at cosine 0.6 gets half.
// The outer cosine must be the smaller, since smoothstep is undefined otherwise. Directional and
// spot directions point the way the light travels, hence the negations before the dot products.
const char* cc3D_ColorNormalTex_frag = GX_LIGHTING R"(
void main()
{
#ifdef GX_HAS_LIGHTS
    gl_FragColor = texture2D(CC_Texture0, TextureCoordOut) * u_color * lighting();
#else
    gl_FragColor = texture2D(CC_Texture0, TextureCoordOut) * u_color;
#endif
}
)";

// Weighs the channels by their perceived brightness; the weights add up to 1, so white stays
// white, while pure red becomes 0.2126 in all three channels. The sum is linear, so premultiplied
// texels stay premultiplied. v_fragmentColor is declared but not read: the node's tint and opacity
// have no effect with this program, and only the texture's alpha is kept.
const char* ccUIGrayScale_frag = R"(
precision mediump float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main(void)
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    gl_FragColor.xyz = vec3(0.2126*c.r + 0.7152*c.g + 0.0722*c.b);
    gl_FragColor.w = c.w;
}
)";

}  // namespace gx
