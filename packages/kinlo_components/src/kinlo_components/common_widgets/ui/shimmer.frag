#version 440
// The shimmer's sheen: a base / highlight / base band along (width, height / 4), shifted by `shift`
// widths, shown through the alpha of the placeholder shapes.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 baseColor;
    vec4 highlightColor;
    vec2 size;
    float shift;
};
layout(binding = 1) uniform sampler2D shapes;

void main() {
    vec2 p = qt_TexCoord0 * size;
    vec2 start = vec2(size.x * (shift - 0.5), 0.0);
    vec2 d = vec2(size.x, size.y * 0.25);
    float t = clamp(dot(p - start, d) / max(dot(d, d), 1e-6), 0.0, 1.0);
    vec4 color = mix(baseColor, highlightColor, 1.0 - abs(2.0 * t - 1.0));
    fragColor = color * texture(shapes, qt_TexCoord0).a * qt_Opacity;
}
