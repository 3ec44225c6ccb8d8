// The GLSL ES sources of the built-in programs. Each text is a shader's own part: the program
// puts the precision line and the built-in uniform declarations in front of it when it
// compiles (see GLProgram). The program cache pairs them into the 22 built-in programs.
#pragma once

namespace gx {

// Sprites and textured quads: position, colour and texture coordinates.
extern const char* ccPositionTextureColor_vert;
extern const char* ccPositionTextureColor_frag;
// The same for vertices already in world space (the renderer's batches): projection only.
extern const char* ccPositionTextureColor_noMVP_vert;
extern const char* ccPositionTextureColor_noMVP_frag;
// Discards texels whose alpha is not above CC_alpha_value.
extern const char* ccPositionTextureColorAlphaTest_frag;
// Coloured vertices, and coloured points sized by the first texture coordinate.
extern const char* ccPositionColor_vert;
extern const char* ccPositionColor_frag;
extern const char* ccPositionColorTextureAsPointsize_vert;
// Textured, untinted or tinted by u_color.
extern const char* ccPositionTexture_vert;
extern const char* ccPositionTexture_frag;
extern const char* ccPositionTexture_uColor_vert;
extern const char* ccPositionTexture_uColor_frag;
// Alpha-only textures tinted by the vertex colour.
extern const char* ccPositionTextureA8Color_vert;
extern const char* ccPositionTextureA8Color_frag;
// One colour from u_color, point size from u_pointSize.
extern const char* ccPosition_uColor_vert;
extern const char* ccPosition_uColor_frag;
// The draw node's antialiased shapes: coverage cut at the unit circle of the texture coordinates.
extern const char* ccPositionColorLengthTexture_vert;
extern const char* ccPositionColorLengthTexture_frag;
// Labels: plain, distance field, distance field with glow, outlined.
extern const char* ccLabel_vert;
extern const char* ccLabelNormal_frag;
extern const char* ccLabelDistanceFieldNormal_frag;
extern const char* ccLabelDistanceFieldGlow_frag;
extern const char* ccLabelOutline_frag;
// 3D meshes: plain, skinned (60-joint palette), and lit by directional, point and spot lights.
extern const char* cc3D_PositionTex_vert;
extern const char* cc3D_SkinPositionTex_vert;
extern const char* cc3D_PositionNormalTex_vert;
extern const char* cc3D_SkinPositionNormalTex_vert;
extern const char* cc3D_Color_frag;
extern const char* cc3D_ColorTex_frag;
extern const char* cc3D_ColorNormal_frag;
extern const char* cc3D_ColorNormalTex_frag;
// The grey-scale (luminance) of the texture sample, its alpha kept; for disabled widgets.
extern const char* ccUIGrayScale_frag;

}  // namespace gx
