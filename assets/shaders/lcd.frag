// An LCD look: every picture pixel a cell with a thin dark border, about one screen pixel
// wide whatever the scale, fading out when the cells get too small to show one.
void main()
{
    vec3 colour = texture(u_texture, v_uv).rgb;
    vec2 cell = fract(v_uv * u_textureSize);
    vec2 pixelsPerCell = u_outputSize / u_textureSize;
    vec2 border = 1.0 / max(pixelsPerCell, vec2(1.0));
    vec2 inside = step(border * 0.5, cell) * step(cell, 1.0 - border * 0.5);
    float strength = clamp((min(pixelsPerCell.x, pixelsPerCell.y) - 2.0) * 0.5, 0.0, 1.0);
    float grid = mix(1.0, mix(0.55, 1.0, inside.x * inside.y), strength);
    fragColor = vec4(colour * grid, 1.0) * u_color;
}
