<GameFile>
  <PropertyGroup Name="scene" Type="Node" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <ObjectData Name="innerRoot" Tag="77" ctype="GameNodeObjectData">
        <Position X="3" Y="3" />
        <Children>
          <AbstractNodeData Name="innerSprite" ctype="SpriteObjectData">
            <Size X="20" Y="20" />
            <AnchorPoint ScaleX="0.5000" ScaleY="0.5000" />
            <Position X="0" Y="0" />
            <FileData Type="Normal" Path="blue.png" Plist="" />
          </AbstractNodeData>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
